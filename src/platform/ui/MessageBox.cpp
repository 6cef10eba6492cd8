/*
 * Picks the box a message goes to and supplies the Qt and the recording kinds of box. messages()
 * takes the thread's own channel first, then the box given to setMessages(), then a shared
 * QtMessageBox. The Qt box fills in an empty title, finds an owner window and runs modally, so its
 * calls return once the user has closed the box. The recording box shows nothing: it appends to
 * entries and answers from queues. The two guards at the end switch the thread's channel and must
 * end in reverse order of creation.
 */
#include "platform/ui/MessageBox.h"

#include "platform/ui/Colocacion.h"

#include <atomic>

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStringList>

namespace nuv::ui {

QString productTitle()
{
    return QStringLiteral("NUVCFDIR");
}

MessageBox::~MessageBox() = default;

namespace {

QString titleOr(const QString& title)
{
    return title.isEmpty() ? productTitle() : title;
}

// Null means the default box. Atomic because messages() may read it on one thread while
// setMessages() writes it on another.
std::atomic<MessageBox*> g_current{nullptr};
// The channel of the thread, when it has one of its own.
thread_local MessageBox* t_delHilo = nullptr;

// A box without an owner goes over the window the user is working in.
QWidget* dueno(QWidget* propio)
{
    return propio ? propio : ventanaEnUso();
}

} // namespace

QString textoPartible(const QString& texto)
{
    // A box wraps its text at blanks only: a list joined by bare commas
    // would run past its edge and be cut off.
    constexpr int kLargo = 40;
    QString r;
    r.reserve(texto.size());
    int inicio = 0;
    // Runs one step past the last character so that a final word with no blank after it is also
    // copied. Two blanks in a row give an empty word between them, and both blanks are kept.
    for (int i = 0; i <= texto.size(); ++i) {
        if (i < texto.size() && !texto.at(i).isSpace())
            continue;
        const QStringView palabra = QStringView(texto).mid(inicio, i - inicio);
        // A word of 40 characters is copied as it is; one of 41 gets U+200B after its commas,
        // except a comma that ends the word, where the blank or the end of the text follows
        // anyway.
        if (palabra.size() > kLargo) {
            for (int j = 0; j < palabra.size(); ++j) {
                r += palabra.at(j);
                if (palabra.at(j) == QLatin1Char(',') && j + 1 < palabra.size())
                    r += QChar(0x200B);
            }
        } else {
            r += palabra;
        }
        if (i < texto.size())
            r += texto.at(i);
        inicio = i + 1;
    }
    return r;
}

void QtMessageBox::info(const QString& text, const QString& title)
{
    QMessageBox::information(dueno(m_parent), titleOr(title), textoPartible(text));
}

void QtMessageBox::warning(const QString& text, const QString& title)
{
    QMessageBox::warning(dueno(m_parent), titleOr(title), textoPartible(text));
}

void QtMessageBox::error(const QString& text, const QString& title)
{
    QMessageBox::critical(dueno(m_parent), titleOr(title), textoPartible(text));
}

void QtMessageBox::plain(const QString& text, const QString& title)
{
    QMessageBox b(QMessageBox::NoIcon, titleOr(title), text, QMessageBox::Ok, dueno(m_parent));
    b.exec();
}

namespace {

// Whatever closes the box, only Yes gives true; defaultYes just chooses the button that Enter
// presses.
bool yesNo(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text, bool defaultYes)
{
    QMessageBox b(icon, title, textoPartible(text), QMessageBox::Yes | QMessageBox::No, parent);
    b.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return b.exec() == QMessageBox::Yes;
}

} // namespace

bool QtMessageBox::question(const QString& text, const QString& title, bool defaultYes)
{
    return yesNo(dueno(m_parent), QMessageBox::Question, titleOr(title), text, defaultYes);
}

bool QtMessageBox::warningQuestion(const QString& text, const QString& title, bool defaultYes)
{
    return yesNo(dueno(m_parent), QMessageBox::Warning, titleOr(title), text, defaultYes);
}

bool QtMessageBox::plainQuestion(const QString& text, const QString& title, bool defaultYes)
{
    return yesNo(dueno(m_parent), QMessageBox::NoIcon, titleOr(title), text, defaultYes);
}

void RecordingMessageBox::info(const QString& text, const QString& title)
{
    entries.append({Kind::Info, text, titleOr(title)});
}

void RecordingMessageBox::plain(const QString& text, const QString& title)
{
    entries.append({Kind::Plain, text, titleOr(title)});
}

void RecordingMessageBox::warning(const QString& text, const QString& title)
{
    entries.append({Kind::Warning, text, titleOr(title)});
}

void RecordingMessageBox::error(const QString& text, const QString& title)
{
    entries.append({Kind::Error, text, titleOr(title)});
}

std::optional<QString> QtMessageBox::password(const QString& label, const QString& title)
{
    QInputDialog d(dueno(m_parent));
    d.setWindowTitle(titleOr(title));
    d.setInputMode(QInputDialog::TextInput);
    d.setTextEchoMode(QLineEdit::Password);
    d.setLabelText(label);
    // A long prompt wraps instead of widening the box past the screen.
    for (QLabel* l : d.findChildren<QLabel*>())
        l->setWordWrap(true);
    // Accepting an empty field returns an empty string, which callers can tell from the nullopt of
    // a cancelled box.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.textValue();
}

// The prompt goes to passwordPrompts and not to entries, so texts() and replay() do not include
// it.
std::optional<QString> RecordingMessageBox::password(const QString& label, const QString&)
{
    passwordPrompts << label;
    if (passwords.isEmpty())
        return std::nullopt;
    return passwords.takeFirst();
}

// Answers are used up in the order queued: with answers holding just false, the first question
// returns false and the second its own defaultYes.
bool RecordingMessageBox::asked(Icon icon, const QString& text, const QString& title, bool defaultYes)
{
    entries.append({Kind::Question, text, titleOr(title), icon});
    return answers.isEmpty() ? defaultYes : answers.takeFirst();
}

bool RecordingMessageBox::question(const QString& text, const QString& title, bool defaultYes)
{
    return asked(Icon::Question, text, title, defaultYes);
}

bool RecordingMessageBox::warningQuestion(const QString& text, const QString& title, bool defaultYes)
{
    return asked(Icon::Warning, text, title, defaultYes);
}

bool RecordingMessageBox::plainQuestion(const QString& text, const QString& title, bool defaultYes)
{
    return asked(Icon::None, text, title, defaultYes);
}

QStringList RecordingMessageBox::texts() const
{
    QStringList out;
    for (const auto& e : entries)
        out << e.text;
    return out;
}

// Entries stay in place, so a second call shows them again. Titles were filled in when recorded.
void RecordingMessageBox::replay(MessageBox& destino) const
{
    for (const auto& e : entries) {
        if (e.kind == Kind::Error)
            destino.error(e.text, e.title);
        else if (e.kind == Kind::Warning)
            destino.warning(e.text, e.title);
        else if (e.kind == Kind::Info)
            destino.info(e.text, e.title);
        else if (e.kind == Kind::Plain)
            destino.plain(e.text, e.title);
    }
}

MessageBox& messages()
{
    if (t_delHilo)
        return *t_delHilo;
    // Built by the first call that finds no thread channel, then shared by later ones.
    static QtMessageBox defaultBox;
    MessageBox* actual = g_current.load();
    return actual ? *actual : defaultBox;
}

void setMessages(MessageBox* box)
{
    g_current.store(box);
}

// Keeps the previous channel, null if there was none, so that the destructor can restore it. The
// channel is thread_local, so the guard must be destroyed on the thread that made it.
MensajesDelHilo::MensajesDelHilo() : m_anterior(t_delHilo)
{
    t_delHilo = &box;
}

MensajesDelHilo::~MensajesDelHilo()
{
    t_delHilo = m_anterior;
}

// Only the address of destino is kept: it must outlive the guard.
DesvioDelHilo::DesvioDelHilo(MessageBox& destino) : m_anterior(t_delHilo)
{
    t_delHilo = &destino;
}

DesvioDelHilo::~DesvioDelHilo()
{
    t_delHilo = m_anterior;
}

} // namespace nuv::ui
