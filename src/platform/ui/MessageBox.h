#pragma once
// Message boxes behind a seam: windows and logic report through
// nuv::ui::messages(), which shows real QMessageBoxes in the program and is
// replaced by a RecordingMessageBox in tests.

#include <QList>
#include <QStringList>
#include <QString>
#include <optional>

class QWidget;

namespace nuv::ui {

// Title of every message box of the program.
QString productTitle();

// The text a message box shows: the same words, with places to wrap (an
// invisible break after each comma) in any run longer than a line, such as
// a list of names joined by bare commas.
QString textoPartible(const QString& texto);

class MessageBox {
public:
    virtual ~MessageBox();
    // An empty title means productTitle().
    virtual void info(const QString& text, const QString& title = {}) = 0;
    virtual void warning(const QString& text, const QString& title = {}) = 0;
    virtual void error(const QString& text, const QString& title = {}) = 0;
    // A box with no icon; by default the same as info().
    virtual void plain(const QString& text, const QString& title = {}) { info(text, title); }
    // Yes/No question; true for Yes.
    virtual bool question(const QString& text, const QString& title = {}, bool defaultYes = true) = 0;
    // The same question with the warning icon, and with no icon; by default
    // the same as question().
    virtual bool warningQuestion(const QString& text, const QString& title = {}, bool defaultYes = true)
    {
        return question(text, title, defaultYes);
    }
    virtual bool plainQuestion(const QString& text, const QString& title = {}, bool defaultYes = true)
    {
        return question(text, title, defaultYes);
    }
    // Asks for a secret (typed hidden); nullopt when the user cancels.
    virtual std::optional<QString> password(const QString& label, const QString& title = {}) = 0;
};

// Real message boxes, parented to parent() when one is set.
class QtMessageBox : public MessageBox {
public:
    explicit QtMessageBox(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    void info(const QString& text, const QString& title = {}) override;
    void warning(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    void plain(const QString& text, const QString& title = {}) override;
    bool question(const QString& text, const QString& title = {}, bool defaultYes = true) override;
    bool warningQuestion(const QString& text, const QString& title = {}, bool defaultYes = true) override;
    bool plainQuestion(const QString& text, const QString& title = {}, bool defaultYes = true) override;
    std::optional<QString> password(const QString& label, const QString& title = {}) override;

private:
    QWidget* m_parent = nullptr;
};

// Keeps every message instead of showing it; questions take queued answers
// (then the default answer when the queue is empty).
class RecordingMessageBox : public MessageBox {
public:
    enum class Kind { Info, Warning, Error, Question, Plain };
    // The icon a question was asked with.
    enum class Icon { Question, Warning, None };
    struct Entry {
        Kind kind;
        QString text;
        QString title;
        Icon icon = Icon::Question;
    };

    void info(const QString& text, const QString& title = {}) override;
    void warning(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    void plain(const QString& text, const QString& title = {}) override;
    bool question(const QString& text, const QString& title = {}, bool defaultYes = true) override;
    bool warningQuestion(const QString& text, const QString& title = {}, bool defaultYes = true) override;
    bool plainQuestion(const QString& text, const QString& title = {}, bool defaultYes = true) override;
    // Takes the next queued secret; cancels when the queue is empty.
    std::optional<QString> password(const QString& label, const QString& title = {}) override;
    QStringList passwords;       // queued answers of password()
    QStringList passwordPrompts; // labels password() was asked with

    QList<Entry> entries;
    QList<bool> answers;

    // Texts only, in order shown.
    QStringList texts() const;
    // Shows what was kept, in order, through `destino` (a worker's messages
    // on the interface once the worker is done). Questions are not asked
    // again: the worker already had its answer.
    void replay(MessageBox& destino) const;
    bool contains(const QString& text) const { return texts().contains(text); }
    void clear() { entries.clear(); }

private:
    bool asked(Icon icon, const QString& text, const QString& title, bool defaultYes);
};

// The program's message box service (a QtMessageBox unless replaced).
MessageBox& messages();
// Replaces the service; nullptr restores the default. The caller keeps ownership.
void setMessages(MessageBox* box);

// Installs a RecordingMessageBox for the lifetime of the guard (tests). Guards
// nest: each one gives the service back to the one it replaced, so a helper's
// own guard does not leave its caller's messages on real modal boxes.
class ScopedRecordingMessages {
public:
    ScopedRecordingMessages() : m_anterior(&messages()) { setMessages(&box); }
    ~ScopedRecordingMessages() { setMessages(m_anterior); }
    ScopedRecordingMessages(const ScopedRecordingMessages&) = delete;
    ScopedRecordingMessages& operator=(const ScopedRecordingMessages&) = delete;
    RecordingMessageBox box;

private:
    MessageBox* m_anterior;
};

// A worker thread's own channel: while it lives, messages() on the thread
// that made it goes to `box` (recorded, never shown); the interface and
// every other thread keep theirs, and nothing process-wide is replaced.
// Channels nest on one thread.
class MensajesDelHilo {
public:
    MensajesDelHilo();
    ~MensajesDelHilo();
    MensajesDelHilo(const MensajesDelHilo&) = delete;
    MensajesDelHilo& operator=(const MensajesDelHilo&) = delete;
    RecordingMessageBox box;

private:
    MessageBox* m_anterior;
};

// The same for a box of the caller's: while it lives, messages() on the
// thread that made it goes to `destino` (a window's wrapper around the
// messages of the interface thread). Nests with MensajesDelHilo.
class DesvioDelHilo {
public:
    explicit DesvioDelHilo(MessageBox& destino);
    ~DesvioDelHilo();
    DesvioDelHilo(const DesvioDelHilo&) = delete;
    DesvioDelHilo& operator=(const DesvioDelHilo&) = delete;

private:
    MessageBox* m_anterior;
};

} // namespace nuv::ui
