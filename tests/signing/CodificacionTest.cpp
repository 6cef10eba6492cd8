/*
 * Checks the base64 and hex helpers against fixed values, in both directions. The unpadded flavour
 * works on Windows-1252 bytes and the padded one on code units up to 255, so the two differ for a
 * character such as "€".
 */
#include "signing/Codificacion.h"

#include <gtest/gtest.h>

using namespace nuv::signing;

TEST(Codificacion, UnpaddedFlavourRoundTripsWindows1252)
{
    // Three, two and one bytes give four, three and two characters, as the "=" padding is left
    // out; the decoder takes either form.
    EXPECT_EQ(CodificarBase64(QStringLiteral("abc")), QStringLiteral("YWJj"));
    EXPECT_EQ(CodificarBase64(QStringLiteral("ab")), QStringLiteral("YWI"));
    EXPECT_EQ(CodificarBase64(QStringLiteral("a")), QStringLiteral("YQ"));
    EXPECT_EQ(CodificarBase64(QString()), QString());
    EXPECT_EQ(DecodificarBase64(QStringLiteral("YWI")), QStringLiteral("ab"));
    EXPECT_EQ(DecodificarBase64(QStringLiteral("YWI=")), QStringLiteral("ab"));
    EXPECT_EQ(DecodificarBase64(QStringLiteral("YQ==")), QStringLiteral("a"));

    // One byte for "ñ" (0xF1) and for "€" (0x80), and both read back.
    const QString password = QStringLiteral("Peña€12");
    // The bytes are 50 65 F1 61 80 31 32, seven in all, hence ten characters; UTF-8 would need ten
    // bytes.
    EXPECT_EQ(CodificarBase64(password), QStringLiteral("UGXxYYAxMg"));
    EXPECT_EQ(DecodificarBase64(CodificarBase64(password)), password);
    // The padded flavour keeps code units: "€" is above 255 and becomes "?".
    EXPECT_EQ(CodificarTextoBase64(QStringLiteral("€")), QStringLiteral("Pw=="));
}

TEST(Codificacion, PaddedFlavourAndItsErrors)
{
    EXPECT_EQ(CodificarTextoBase64(QStringLiteral("ab")), QStringLiteral("YWI="));
    // The explicit length is needed because the data begins with a zero byte, which would end a
    // plain C string.
    EXPECT_EQ(CodificarBytesBase64(QByteArray("\x00\xff", 2)), QStringLiteral("AP8="));
    EXPECT_EQ(CodificarBytesBase64({}), QString());
    EXPECT_EQ(DecodificarTextoBase64(QStringLiteral("YWJjZA==")), QStringLiteral("abcd"));
    EXPECT_EQ(DecodificarTextoBase64(QString()), QString());
    EXPECT_EQ(DecodificarBytesBase64(QStringLiteral("8f8=")), QByteArray("\xf1\xff"));

    // Three characters are a length error, while a "=" before the end counts as a bad character.
    const struct {
        const char *input;
        const QString &error;
    } cases[] = {{"YWI", kErrorLongitudBase64}, {"Y*I=", kErrorCaracterBase64}, {"Y=I=", kErrorCaracterBase64}};
    for (const auto &c : cases) {
        QString error;
        EXPECT_FALSE(DecodificarTextoBase64(QString::fromLatin1(c.input), &error)) << c.input;
        EXPECT_EQ(error, c.error) << c.input;
    }
}

TEST(Codificacion, HexHelpers)
{
    EXPECT_EQ(HexATexto(QStringLiteral("41")), QStringLiteral("A"));
    // Each byte becomes one character, so the UTF-8 pair for "ó" is not joined.
    EXPECT_EQ(HexATexto(QStringLiteral("C3B3")), QStringLiteral("Ã³"));
    EXPECT_EQ(HexANumero(QStringLiteral("ff")), 255.0);
    // One bad digit voids the whole number; the leading 1 is not kept.
    EXPECT_EQ(HexANumero(QStringLiteral("1G")), 0.0);
    EXPECT_EQ(HexANumero(QString()), 0.0);
    EXPECT_EQ(BytesAHex({}), QString());
    EXPECT_EQ(BytesAHex("\x0a\xbc"), QStringLiteral("0ABC"));
    EXPECT_EQ(HexABytes(QStringLiteral("0abc")), QByteArray("\x0a\xbc"));
    EXPECT_TRUE(HexABytes(QStringLiteral("xyz")).isEmpty());
    EXPECT_EQ(Base64ABytes(BytesABase64("\x01\x02\x03\x04")), QByteArray("\x01\x02\x03\x04"));
}
