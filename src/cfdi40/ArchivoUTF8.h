#pragma once
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace nuv::cfdi40 {

// Writes the bytes to the path, where the file appears only complete; a
// failed write leaves the old file intact. A new file is written nameless
// (where the folder's file system makes such files) and given the path once
// complete; a killed write leaves nothing. A file that replaces another,
// or one on a file system without nameless files, goes through a temporary
// file ("<path>.tmp") renamed over the target: the one a killed write left
// is removed by the next write of the same path that goes through it; one
// of a write still going on is waited for. The file is on the disk when
// this returns, unless a LoteArchivos of this thread is open: then it is
// when the batch ends.
bool GuardarArchivo(const QString &destino, const QByteArray &bytes, QString *error = nullptr);

// Bulk work (regeneration, imports): while a batch is open on a thread, the
// files GuardarArchivo writes there are made durable all together when the
// batch ends, instead of waiting for the disk once per file. Batches nest;
// the outermost one does the work.
class LoteArchivos {
public:
    LoteArchivos();
    ~LoteArchivos(); // terminar() when not called yet
    LoteArchivos(const LoteArchivos &) = delete;
    LoteArchivos &operator=(const LoteArchivos &) = delete;

    // Puts every file written so far, and its folder entry, on the disk.
    // False with *error naming the first that could not be.
    bool terminar(QString *error = nullptr);

    // Ends the batch's writing on this thread: what GuardarArchivo writes
    // next here is no longer the batch's. Its files are not on the disk yet;
    // terminar() or TerminarJuntos, on any thread, puts them there. Keeps
    // one descriptor per file system (closing the others, as past the first
    // few files), so that batches waiting for the disk hold few.
    void soltar();

    // terminar() of several released batches, with one wait for the disk
    // per file system for all of them where one wait does (as terminar()
    // does for one batch); each batch is told apart: where that wait
    // failed, each batch waits on its own and names its own file. The
    // failure of each batch (empty when its files are on the disk), in the
    // order given.
    static QStringList TerminarJuntos(const QList<LoteArchivos *> &lotes);

    // Whether every file of the batch is on a file system where one wait
    // for the disk does for all its files (else each file waits on its own,
    // which the thread that wrote them had better do itself).
    bool unaEsperaBasta() const;

    // Whether a batch is open on this thread: what GuardarArchivo writes
    // here now joins it.
    static bool Abierto();

private:
    // A file written, and while few are, the descriptor it was written by
    // (kept to sync it at the end without opening it again; -1 when none);
    // `orden` tells which of two files had its descriptor first, that
    // descriptor being opened before either file's bytes were written.
    struct Escrito {
        QString ruta;
        int fd = -1;
        quint64 orden = 0;
        int cierre = 0; // the errno of closing its descriptor early, if that failed
    };
    bool terminarCon(const QSet<quint64> &dispositivosEnDisco, QString *error);
    static constexpr int kAbiertos = 64;
    LoteArchivos *m_exterior;
    QList<Escrito> m_archivos;
    int m_abiertos = 0;
    // Set once a file had to let go of its descriptor: the descriptors kept
    // are those of the batch's first files, so the first file the batch
    // wrote on each file system where it kept any is among them.
    bool m_sinConservar = false;
    bool m_terminado = false;
    friend bool GuardarArchivo(const QString &, const QByteArray &, QString *);
};

// UTF-8 bytes with the byte-order mark our XML files begin with (added only
// when missing).
QByteArray ConMarcaUtf8(const QByteArray &utf8);

// The text's lines (ended by CR LF or a lone CR; a lone LF stays inside its
// line) as UTF-8 with a byte-order mark, each ended by CR LF.
QByteArray TextoUTF8ConBOM(const QString &texto);

// Re-encodes a text file written by another writer into the final UTF-8 file
// (byte-order mark, CR LF) and removes the source. The source is read as
// UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise. On failure the
// source stays and an earlier target is left as it was.
bool GuardarArchivoUTF8(const QString &origen, const QString &destino, QString *error = nullptr);

} // namespace nuv::cfdi40
