#pragma once

#include "platform/text/Decimal.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

// Shows QString values as text in GoogleTest failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace nuv::test {

// A Decimal from literal text; a typo in a test table fails the test.
inline text::Decimal dec(const char *s)
{
    bool ok = false;
    const text::Decimal d = text::Decimal::fromString(QString::fromLatin1(s), &ok);
    EXPECT_TRUE(ok) << s;
    return d;
}

} // namespace nuv::test
