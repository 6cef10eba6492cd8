#include "platform/report/LayoutLoader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QReadWriteLock>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonDocument>
#include <QRegularExpression>

#include <atomic>
#include <stdexcept>

#include <sys/stat.h>

namespace nuv::report {

namespace {

struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const QString& message)
{
    throw LoadError(message.toStdString());
}

template <typename E>
E enumValue(const QJsonValue& v, const std::initializer_list<std::pair<const char*, E>>& values, const QString& what)
{
    const QString s = v.toString().toLower();
    for (const auto& [name, value] : values) {
        if (s == QLatin1String(name))
            return value;
    }
    fail(QStringLiteral("valor desconocido para %1: %2").arg(what, v.toString()));
}

QColor color(const QJsonValue& v)
{
    if (v.isNull() || v.toString().isEmpty())
        return {};
    QColor c(v.toString());
    if (!c.isValid())
        fail(QStringLiteral("color no válido: %1").arg(v.toString()));
    return c;
}

enum FontBit : quint8 { FontFamily = 1, FontSize = 2, FontBold = 4, FontItalic = 8, FontUnderline = 16 };

// Sets the properties the object names; `own` collects which ones.
void applyFont(FontSpec& f, const QJsonObject& o, quint8* own = nullptr)
{
    quint8 set = 0;
    if (o.contains(QLatin1String("family"))) {
        f.family = o.value(QLatin1String("family")).toString();
        set |= FontFamily;
    }
    if (o.contains(QLatin1String("size"))) {
        f.size = o.value(QLatin1String("size")).toDouble(f.size);
        set |= FontSize;
    }
    if (o.contains(QLatin1String("bold"))) {
        f.bold = o.value(QLatin1String("bold")).toBool();
        set |= FontBold;
    }
    if (o.contains(QLatin1String("italic"))) {
        f.italic = o.value(QLatin1String("italic")).toBool();
        set |= FontItalic;
    }
    if (o.contains(QLatin1String("underline"))) {
        f.underline = o.value(QLatin1String("underline")).toBool();
        set |= FontUnderline;
    }
    if (own)
        *own |= set;
}

// A variant's own default style reaches the controls it inherits in every
// property they do not set themselves.
void rebaseFont(std::vector<Control>& controls, const FontSpec& d)
{
    for (Control& c : controls) {
        if (!(c.fontOwn & FontFamily))
            c.font.family = d.family;
        if (!(c.fontOwn & FontSize))
            c.font.size = d.size;
        if (!(c.fontOwn & FontBold))
            c.font.bold = d.bold;
        if (!(c.fontOwn & FontItalic))
            c.font.italic = d.italic;
        if (!(c.fontOwn & FontUnderline))
            c.font.underline = d.underline;
        rebaseFont(c.children, d);
    }
}

// Letters, digits and "_" of ASCII, and after the first also "." and "-";
// never "..". Checked by hand: every document's layout is named so.
bool isPlainName(const QString& name)
{
    if (name.isEmpty())
        return false;
    char16_t anterior = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = name.at(i).unicode();
        const bool base = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!base && (i == 0 || (u != u'.' && u != u'-')))
            return false;
        if (u == u'.' && anterior == u'.')
            return false;
        anterior = u;
    }
    return true;
}

// Layouts, bases and components are named by plain names, never by paths.
QString checkedName(const QJsonValue& v, const QString& what)
{
    const QString name = v.toString();
    if (!isPlainName(name))
        fail(QStringLiteral("nombre no válido para %1: %2").arg(what, name));
    return name;
}

// Pictures and watermarks sit in the layout folder or its images folder, so
// a layout file cannot make the program read any other file.
QString checkedImage(const QJsonValue& v, const QString& what)
{
    static const QString images = QStringLiteral("images/");
    const QString name = v.toString();
    if (!isPlainName(name.startsWith(images) ? name.mid(images.size()) : name))
        fail(QStringLiteral("nombre no válido para %1: %2").arg(what, name));
    return name;
}

QJsonObject parse(const QByteArray& json, const QString& what);


// When a layout file last changed and its size, as its file system has
// them (no local time worked out: that takes a lock every thread shares);
// a file inside the program, which cannot change, by its size alone.
struct FileStamp {
    bool exists = false;
    qint64 modifiedNs = 0;
    qint64 size = -1;
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const QFileInfo& info, const QString& path)
{
    FileStamp st;
    if (path.startsWith(QLatin1Char(':'))) {
        st.exists = info.exists();
        st.size = info.size();
        return st;
    }
    struct stat sb {};
    if (::stat(QFile::encodeName(path).constData(), &sb) != 0)
        return st;
    st.exists = true;
    st.modifiedNs = qint64(sb.st_mtim.tv_sec) * 1000000000 + sb.st_mtim.tv_nsec;
    st.size = qint64(sb.st_size);
    return st;
}

// The files a layout being built reads, with their stamps, while one is
// noted on this thread.
thread_local std::vector<std::pair<QString, FileStamp>>* t_read = nullptr;

void noteRead(const QString& path, const FileStamp& stamp)
{
    if (t_read)
        t_read->emplace_back(path, stamp);
}

QByteArray readFile(const QString& dir, const QString& name)
{
    QFile f(QDir(dir).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no se pudo leer %1").arg(f.fileName()));
    const QFileInfo info(f);
    noteRead(info.absoluteFilePath(), stampOf(info, info.absoluteFilePath()));
    return f.readAll();
}

// A layout file parsed, read again only when it changes: a batch printing
// thousands of documents parses each of its layouts once. Workers printing
// at once look it up together; only a file parsed anew waits for them.
QJsonObject parseFile(const QString& dir, const QString& name, const QString& what)
{
    struct Parsed {
        FileStamp stamp;
        QJsonObject json;
    };
    static QReadWriteLock lock;
    static QHash<QString, Parsed> cache;
    const QFileInfo info(QDir(dir).filePath(name));
    const QString path = info.absoluteFilePath();
    const FileStamp stamp = stampOf(info, path);
    noteRead(path, stamp);
    {
        QReadLocker read(&lock);
        auto it = cache.constFind(path);
        if (it != cache.constEnd() && stamp.exists && it->stamp == stamp)
            return it->json;
    }
    QJsonObject json = parse(readFile(dir, name), what);
    QWriteLocker write(&lock);
    cache.insert(path, Parsed{stamp, json});
    return json;
}

Control makeControl(const QJsonObject& o, const FontSpec& font, const QString& dir, int depth = 0);
void fillReport(Report& report, const QString& dir, const QString& name, int depth);
constexpr int MaxNesting = 8;

void applyControl(Control& c, const QJsonObject& o, const FontSpec& font, const QString& dir, int depth = 0)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString k = it.key();
        const QJsonValue v = it.value();
        if (k == QLatin1String("name")) c.name = v.toString();
        else if (k == QLatin1String("type"))
            c.kind = enumValue<ControlKind>(v, {{"label", ControlKind::Label}, {"field", ControlKind::Field},
                                                {"picture", ControlKind::Picture}, {"image", ControlKind::Picture},
                                                {"line", ControlKind::Line}, {"box", ControlKind::Box},
                                                {"shape", ControlKind::Box}, {"frame", ControlKind::Frame},
                                                {"subreport", ControlKind::Subreport}, {"pagebreak", ControlKind::PageBreak},
                                                {"pagenumber", ControlKind::PageNumber}, {"pagecount", ControlKind::PageCount}},
                                            QStringLiteral("type"));
        else if (k == QLatin1String("left")) c.rect.moveLeft(v.toDouble());
        else if (k == QLatin1String("top")) c.rect.moveTop(v.toDouble());
        else if (k == QLatin1String("width")) c.rect.setWidth(v.toDouble());
        else if (k == QLatin1String("height")) c.rect.setHeight(v.toDouble());
        else if (k == QLatin1String("x1")) c.rect.setLeft(v.toDouble());
        else if (k == QLatin1String("y1")) c.rect.setTop(v.toDouble());
        else if (k == QLatin1String("x2")) c.rect.setRight(v.toDouble());
        else if (k == QLatin1String("y2")) c.rect.setBottom(v.toDouble());
        else if (k == QLatin1String("visible")) c.visible = v.toBool(true);
        else if (k == QLatin1String("text") || k == QLatin1String("caption")) c.text = v.toString();
        else if (k == QLatin1String("field")) c.field = v.toString();
        else if (k == QLatin1String("format")) c.format = v.toString();
        else if (k == QLatin1String("font")) applyFont(c.font, v.toObject(), &c.fontOwn);
        else if (k == QLatin1String("align")) {
            const Qt::Alignment h = enumValue<Qt::Alignment>(v, {{"left", Qt::AlignLeft}, {"center", Qt::AlignHCenter},
                                                                 {"right", Qt::AlignRight}, {"justify", Qt::AlignJustify}},
                                                             QStringLiteral("align"));
            c.alignment = (c.alignment & ~Qt::AlignHorizontal_Mask) | h;
        } else if (k == QLatin1String("valign")) {
            const Qt::Alignment vv = enumValue<Qt::Alignment>(v, {{"top", Qt::AlignTop}, {"middle", Qt::AlignVCenter},
                                                                  {"bottom", Qt::AlignBottom}},
                                                              QStringLiteral("valign"));
            c.alignment = (c.alignment & ~Qt::AlignVertical_Mask) | vv;
        }
        else if (k == QLatin1String("wordWrap")) c.wordWrap = v.toBool(true);
        else if (k == QLatin1String("canGrow")) c.canGrow = v.toBool();
        else if (k == QLatin1String("canShrink")) c.canShrink = v.toBool();
        else if (k == QLatin1String("foreColor")) c.foreColor = color(v);
        else if (k == QLatin1String("backColor")) c.backColor = color(v);
        else if (k == QLatin1String("lineWidth")) c.lineWidth = v.toDouble();
        else if (k == QLatin1String("picture"))
            c.picture = v.toString().isEmpty() ? QByteArray() : readFile(dir, checkedImage(v, QStringLiteral("imagen")));
        else if (k == QLatin1String("sizeMode"))
            c.sizeMode = enumValue<SizeMode>(v, {{"clip", SizeMode::Clip}, {"stretch", SizeMode::Stretch}, {"zoom", SizeMode::Zoom}},
                                             QStringLiteral("sizeMode"));
        else if (k == QLatin1String("enabled")) c.enabled = v.toBool(true);
        else if (k == QLatin1String("children")) {
            c.children.clear();
            for (const QJsonValue& child : v.toArray())
                c.children.push_back(makeControl(child.toObject(), font, dir, depth));
        } else if (k == QLatin1String("layout")) {
            // A sub-report's own layout; its data is set per parent row by code.
            auto child = std::make_shared<Report>();
            fillReport(*child, dir, checkedName(v, QStringLiteral("layout")), depth + 1);
            c.subreport = std::move(child);
        } else {
            fail(QStringLiteral("propiedad desconocida del control %1: %2").arg(c.name, k));
        }
    }
}

// Replaces the parameters of a component: a text that is exactly "${p}" takes
// the parameter's value as it is (number, flag or text); "${p}" inside a
// longer text is replaced by the parameter's text.
QJsonValue substitute(const QJsonValue& v, const QJsonObject& params)
{
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray())
            out.append(substitute(e, params));
        return out;
    }
    if (v.isObject()) {
        QJsonObject out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), substitute(it.value(), params));
        return out;
    }
    if (!v.isString() || !v.toString().contains(QLatin1String("${")))
        return v;
    static const QRegularExpression ref(QStringLiteral("\\$\\{([A-Za-z0-9_]+)\\}"));
    const QString s = v.toString();
    const auto whole = ref.match(s);
    auto param = [&](const QString& name) {
        if (!params.contains(name))
            fail(QStringLiteral("el componente usa un parámetro sin valor: %1").arg(name));
        return params.value(name);
    };
    if (whole.hasMatch() && whole.capturedStart() == 0 && whole.capturedLength() == s.size())
        return param(whole.captured(1));
    QString out;
    qsizetype last = 0;
    for (auto it = ref.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        const QJsonValue p = param(m.captured(1));
        out += s.mid(last, m.capturedStart() - last);
        out += p.isDouble() ? QString::number(p.toDouble()) : p.isBool() ? QString::fromLatin1(p.toBool() ? "true" : "false") : p.toString();
        last = m.capturedEnd();
    }
    return out + s.mid(last);
}

// A shared block placed in a layout: {"type": "component", "use": "totales",
// "name": "Totales", "left": .., "top": .., "prefix": "T1_", "params": {..}}.
// It becomes a frame at the placement holding the component's controls, whose
// names get the prefix (so one block can be placed twice).
Control placeComponent(const QJsonObject& o, const FontSpec& font, const QString& dir, int depth)
{
    if (depth > MaxNesting)
        fail(QStringLiteral("componentes anidados demasiado hondo"));
    const QString use = checkedName(o.value(QLatin1String("use")), QStringLiteral("use"));
    const QJsonObject comp =
        parseFile(dir, QStringLiteral("components/") + use + QStringLiteral(".json"), use);
    QJsonObject params = comp.value(QLatin1String("params")).toObject();
    const QJsonObject given = o.value(QLatin1String("params")).toObject();
    for (auto it = given.begin(); it != given.end(); ++it)
        params.insert(it.key(), it.value());
    const QString prefix = o.value(QLatin1String("prefix")).toString();

    Control frame;
    frame.kind = ControlKind::Frame;
    frame.font = font;
    frame.canGrow = true;
    frame.rect = QRectF(0, 0, comp.value(QLatin1String("width")).toDouble(), comp.value(QLatin1String("height")).toDouble());
    QJsonObject placement = o;
    for (const char* k : {"type", "use", "prefix", "params"})
        placement.remove(QLatin1String(k));
    applyControl(frame, placement, font, dir, depth);
    if (frame.name.isEmpty())
        fail(QStringLiteral("componente %1 colocado sin nombre").arg(use));
    for (const QJsonValue& child : substitute(comp.value(QLatin1String("controls")), params).toArray()) {
        Control c = makeControl(child.toObject(), font, dir, depth + 1);
        c.name = prefix + c.name;
        frame.children.push_back(std::move(c));
    }
    return frame;
}

Control makeControl(const QJsonObject& o, const FontSpec& font, const QString& dir, int depth)
{
    if (o.value(QLatin1String("type")).toString().compare(QLatin1String("component"), Qt::CaseInsensitive) == 0)
        return placeComponent(o, font, dir, depth);
    Control c;
    c.font = font;
    if (o.value(QLatin1String("type")).toString().compare(QLatin1String("subreport"), Qt::CaseInsensitive) == 0)
        c.canGrow = true;
    applyControl(c, o, font, dir, depth);
    if (c.name.isEmpty())
        fail(QStringLiteral("control sin nombre"));
    return c;
}

void applySection(Section& s, const QJsonObject& o, const FontSpec& font, const QString& dir)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString k = it.key();
        const QJsonValue v = it.value();
        if (k == QLatin1String("name")) s.name = v.toString();
        else if (k == QLatin1String("kind"))
            s.kind = enumValue<SectionKind>(v, {{"reportheader", SectionKind::ReportHeader}, {"pageheader", SectionKind::PageHeader},
                                                {"groupheader", SectionKind::GroupHeader}, {"detail", SectionKind::Detail},
                                                {"groupfooter", SectionKind::GroupFooter}, {"pagefooter", SectionKind::PageFooter},
                                                {"reportfooter", SectionKind::ReportFooter}},
                                            QStringLiteral("kind"));
        else if (k == QLatin1String("height")) s.height = v.toDouble();
        else if (k == QLatin1String("visible")) s.visible = v.toBool(true);
        else if (k == QLatin1String("canGrow")) s.canGrow = v.toBool(true);
        else if (k == QLatin1String("canShrink")) s.canShrink = v.toBool();
        else if (k == QLatin1String("continueOnNextPage")) s.continueOnNextPage = v.toBool();
        else if (k == QLatin1String("newPage"))
            s.newPage = enumValue<NewPage>(v, {{"none", NewPage::None}, {"before", NewPage::Before}, {"after", NewPage::After},
                                               {"beforeafter", NewPage::BeforeAfter}},
                                           QStringLiteral("newPage"));
        else if (k == QLatin1String("group")) s.group = v.toString();
        else if (k == QLatin1String("groupKey")) s.groupKey = v.toString();
        else if (k == QLatin1String("backColor")) s.backColor = color(v);
        else if (k == QLatin1String("controls")) {
            s.controls.clear();
            for (const QJsonValue& c : v.toArray())
                s.controls.push_back(makeControl(c.toObject(), font, dir));
        } else {
            fail(QStringLiteral("propiedad desconocida de la sección %1: %2").arg(s.name, k));
        }
    }
}

bool removeControl(std::vector<Control>& controls, const QString& name)
{
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if (it->name.compare(name, Qt::CaseInsensitive) == 0) {
            controls.erase(it);
            return true;
        }
        if (removeControl(it->children, name))
            return true;
    }
    return false;
}

void applyReport(Report& r, const QJsonObject& o, const QString& dir)
{
    if (o.contains(QLatin1String("name")))
        r.name = o.value(QLatin1String("name")).toString();
    if (o.contains(QLatin1String("caption")))
        r.caption = o.value(QLatin1String("caption")).toString();
    if (o.contains(QLatin1String("documentName")))
        r.documentName = o.value(QLatin1String("documentName")).toString();
    if (o.contains(QLatin1String("font"))) {
        applyFont(r.defaultFont, o.value(QLatin1String("font")).toObject());
        for (Section& s : r.sections)
            rebaseFont(s.controls, r.defaultFont);
    }
    if (o.contains(QLatin1String("twoPassPageCount")))
        r.twoPassPageCount = o.value(QLatin1String("twoPassPageCount")).toBool();
    if (o.contains(QLatin1String("watermark"))) {
        const QJsonValue w = o.value(QLatin1String("watermark"));
        r.watermark = w.toString().isEmpty() ? QByteArray()
                                             : readFile(dir, checkedImage(w, QStringLiteral("marca de agua")));
    }
    if (o.contains(QLatin1String("watermarkSizeMode")))
        r.watermarkSizeMode = enumValue<SizeMode>(o.value(QLatin1String("watermarkSizeMode")),
                                                  {{"clip", SizeMode::Clip}, {"stretch", SizeMode::Stretch}, {"zoom", SizeMode::Zoom}},
                                                  QStringLiteral("watermarkSizeMode"));
    const QJsonObject page = o.value(QLatin1String("page")).toObject();
    struct {
        const char* key;
        double PageSetup::*field;
    } const pageKeys[] = {{"paperWidth", &PageSetup::paperWidth},   {"paperHeight", &PageSetup::paperHeight},
                          {"marginLeft", &PageSetup::marginLeft},   {"marginRight", &PageSetup::marginRight},
                          {"marginTop", &PageSetup::marginTop},     {"marginBottom", &PageSetup::marginBottom},
                          {"printWidth", &PageSetup::printWidth}};
    for (const auto& k : pageKeys) {
        if (page.contains(QLatin1String(k.key)))
            r.page.*k.field = page.value(QLatin1String(k.key)).toDouble();
    }

    // A variant may move every control of one of its base's sections into
    // another before it changes or drops sections: either the target's name,
    // or {"to": name, "offset": twips} to place them that far down in it.
    const QJsonObject moves = o.value(QLatin1String("move")).toObject();
    for (auto it = moves.begin(); it != moves.end(); ++it) {
        const QJsonObject dest = it.value().toObject();
        const QString target = it.value().isObject() ? dest.value(QLatin1String("to")).toString() : it.value().toString();
        const double offset = dest.value(QLatin1String("offset")).toDouble();
        Section* from = r.section(it.key());
        Section* to = r.section(target);
        if (!from || !to)
            fail(QStringLiteral("la variante mueve controles entre secciones que no existen: %1, %2").arg(it.key(), target));
        for (Control& c : from->controls) {
            c.rect.translate(0, offset);
            to->controls.push_back(std::move(c));
        }
        from->controls.clear();
    }
    const QJsonValue sections = o.value(QLatin1String("sections"));
    if (sections.isArray()) {
        r.sections.clear();
        for (const QJsonValue& s : sections.toArray()) {
            Section sec;
            applySection(sec, s.toObject(), r.defaultFont, dir);
            if (sec.name.isEmpty())
                fail(QStringLiteral("sección sin nombre"));
            r.sections.push_back(std::move(sec));
        }
    } else if (sections.isObject()) {
        const QJsonObject changes = sections.toObject();
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            Section* s = r.section(it.key());
            if (!s)
                fail(QStringLiteral("la variante cambia una sección que no existe: %1").arg(it.key()));
            if (it.value().isNull()) {
                r.sections.erase(r.sections.begin() + (s - r.sections.data()));
                continue;
            }
            applySection(*s, it.value().toObject(), r.defaultFont, dir);
        }
    }
    const QJsonObject controls = o.value(QLatin1String("controls")).toObject();
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if (it.value().isNull()) {
            bool removed = false;
            for (Section& s : r.sections)
                removed = removed || removeControl(s.controls, it.key());
            if (!removed)
                fail(QStringLiteral("la variante quita un control que no existe: %1").arg(it.key()));
            continue;
        }
        Control* c = r.control(it.key());
        if (!c)
            fail(QStringLiteral("la variante cambia un control que no existe: %1").arg(it.key()));
        applyControl(*c, it.value().toObject(), r.defaultFont, dir);
    }
    const QJsonObject add = o.value(QLatin1String("add")).toObject();
    for (auto it = add.begin(); it != add.end(); ++it) {
        Section* s = r.section(it.key());
        if (!s)
            fail(QStringLiteral("la variante agrega controles a una sección que no existe: %1").arg(it.key()));
        for (const QJsonValue& c : it.value().toArray())
            s->controls.push_back(makeControl(c.toObject(), r.defaultFont, dir));
    }
}

QJsonObject parse(const QByteArray& json, const QString& what)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        fail(QStringLiteral("%1: JSON no válido (%2, posición %3)").arg(what, err.errorString()).arg(err.offset));
    return doc.object();
}


// The chain of a layout from its outermost base to itself.
std::vector<QJsonObject> readChainIn(const QString& dir, const QJsonObject& top)
{
    std::vector<QJsonObject> chain{top};
    QStringList seen{top.value(QLatin1String("name")).toString().toLower()};
    while (chain.back().contains(QLatin1String("base"))) {
        const QString base = checkedName(chain.back().value(QLatin1String("base")), QStringLiteral("base"));
        if (seen.contains(base.toLower()))
            fail(QStringLiteral("las variantes forman un ciclo en %1").arg(base));
        seen << base.toLower();
        chain.push_back(parseFile(dir, base + QStringLiteral(".json"), base));
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

void buildIn(const QString& dir, const std::vector<QJsonObject>& chain, Report& report)
{
    if (!chain.front().value(QLatin1String("sections")).isArray())
        fail(QStringLiteral("el diseño base no tiene secciones"));
    for (const QJsonObject& o : chain)
        applyReport(report, o, dir);
}

void fillReport(Report& report, const QString& dir, const QString& name, int depth)
{
    // Sub-report layouts may hold sub-reports of their own, but not forever.
    static thread_local int nesting = 0;
    if (depth > MaxNesting || nesting > MaxNesting)
        fail(QStringLiteral("sub-reportes anidados demasiado hondo en %1").arg(name));
    ++nesting;
    try {
        buildIn(dir, readChainIn(dir, parseFile(dir, name + QStringLiteral(".json"), name)), report);
    } catch (...) {
        --nesting;
        throw;
    }
    --nesting;
}

// A layout as a load builds it on a new report: its settings and sections,
// with the files it was built from as they stood. Kept by folder and name
// and used while none of those files changed; each load gets a copy of its
// own, sub-reports included, so reports printed at once share nothing.
struct Built {
    QString name, caption, documentName;
    PageSetup page;
    FontSpec defaultFont;
    bool twoPassPageCount = false;
    QByteArray watermark;
    SizeMode watermarkSizeMode = SizeMode::Zoom;
    std::vector<Section> sections;
    std::shared_ptr<const ControlIndex> index;
    std::vector<std::pair<QString, FileStamp>> files;
};

void copyDesign(const Report& from, Report& to);

void ownSubreports(std::vector<Control>& controls)
{
    for (Control& c : controls) {
        ownSubreports(c.children);
        if (c.subreport) {
            auto copy = std::make_shared<Report>();
            copyDesign(*c.subreport, *copy);
            c.subreport = std::move(copy);
        }
    }
}

// The sub-reports of a built layout indexed once, for every copy to share.
void indexSubreports(std::vector<Control>& controls)
{
    for (Control& c : controls) {
        indexSubreports(c.children);
        if (c.subreport) {
            for (Section& s : c.subreport->sections)
                indexSubreports(s.controls);
            c.subreport->indexControls();
        }
    }
}

void copyDesign(const Report& from, Report& to)
{
    to.name = from.name;
    to.caption = from.caption;
    to.documentName = from.documentName;
    to.page = from.page;
    to.defaultFont = from.defaultFont;
    to.twoPassPageCount = from.twoPassPageCount;
    to.watermark = from.watermark;
    to.watermarkSizeMode = from.watermarkSizeMode;
    to.sections = from.sections;
    for (Section& s : to.sections)
        ownSubreports(s.controls);
    to.useControlIndex(from.controlIndex());
}

bool unchanged(const std::vector<std::pair<QString, FileStamp>>& files)
{
    for (const auto& [path, stamp] : files) {
        // A file inside the program stays as it was built while it runs.
        if (path.startsWith(QLatin1Char(':')) && stamp.exists)
            continue;
        if (!(stampOf(QFileInfo(path), path) == stamp))
            return false;
    }
    return true;
}

// A new report: nothing loaded into it or set on it yet that a load reads
// or changes, so the load gives what it gives a default one.
bool isNew(const Report& r)
{
    static const Report d;
    const auto samePage = [](const PageSetup& a, const PageSetup& b) {
        return a.paperWidth == b.paperWidth && a.paperHeight == b.paperHeight && a.marginLeft == b.marginLeft &&
               a.marginRight == b.marginRight && a.marginTop == b.marginTop && a.marginBottom == b.marginBottom &&
               a.printWidth == b.printWidth;
    };
    return r.sections.empty() && r.name.isEmpty() && r.caption.isEmpty() && r.documentName.isEmpty() &&
           r.watermark.isEmpty() && r.watermarkSizeMode == d.watermarkSizeMode && r.twoPassPageCount == d.twoPassPageCount &&
           r.defaultFont == d.defaultFont && samePage(r.page, d.page);
}

} // namespace

QString LayoutLoader::defaultDirectory()
{
    const QString env = qEnvironmentVariable("NUV_LAYOUT_DIR");
    if (!env.isEmpty())
        return env;
    const QString src = qEnvironmentVariable("NUV_SOURCE_DIR");
    if (!src.isEmpty() && QDir(src + QStringLiteral("/resources/layouts")).exists())
        return src + QStringLiteral("/resources/layouts");
    // The program carries its layouts inside; an installation may also
    // place them beside it.
    // Built in, they stay for the life of the program once seen: every
    // load of a batch's documents asks again.
    const QString embebidos = QStringLiteral(":/layouts");
    static std::atomic<bool> vistos{false};
    if (vistos.load(std::memory_order_relaxed) || QDir(embebidos).exists()) {
        vistos.store(true, std::memory_order_relaxed);
        return embebidos;
    }
    const QString app = QCoreApplication::applicationDirPath();
    for (const QString& rel : {QStringLiteral("/layouts"), QStringLiteral("/../share/nuvcfdi/layouts")}) {
        if (QDir(app + rel).exists())
            return QDir::cleanPath(app + rel);
    }
    return embebidos;
}

LayoutLoader::LayoutLoader(QString directory) : m_dir(std::move(directory)) {}

bool LayoutLoader::load(const QString& name, Report& report, QString* error) const
{
    try {
        const QString file = checkedName(name, QStringLiteral("diseño"));
        if (!isNew(report) || t_read) {
            report.useControlIndex(nullptr);
            buildIn(m_dir, readChainIn(m_dir, parseFile(m_dir, file + QStringLiteral(".json"), QStringLiteral("diseño"))), report);
            return true;
        }
        // A batch printing thousands of documents builds each layout once.
        static QReadWriteLock lock;
        static QHash<QString, std::shared_ptr<const Built>> cache;
        const QString key = m_dir + QLatin1Char('\n') + file;
        std::shared_ptr<const Built> built;
        {
            QReadLocker read(&lock);
            built = cache.value(key);
        }
        if (!built || !unchanged(built->files)) {
            Report fresh;
            auto b = std::make_shared<Built>();
            t_read = &b->files;
            try {
                buildIn(m_dir, readChainIn(m_dir, parseFile(m_dir, file + QStringLiteral(".json"), QStringLiteral("diseño"))),
                        fresh);
            } catch (...) {
                t_read = nullptr;
                throw;
            }
            t_read = nullptr;
            b->name = fresh.name;
            b->caption = fresh.caption;
            b->documentName = fresh.documentName;
            b->page = fresh.page;
            b->defaultFont = fresh.defaultFont;
            b->twoPassPageCount = fresh.twoPassPageCount;
            b->watermark = fresh.watermark;
            b->watermarkSizeMode = fresh.watermarkSizeMode;
            for (Section& s : fresh.sections)
                indexSubreports(s.controls);
            fresh.indexControls();
            b->index = fresh.controlIndex();
            b->sections = std::move(fresh.sections);
            built = b;
            QWriteLocker write(&lock);
            cache.insert(key, built);
        }
        report.name = built->name;
        report.caption = built->caption;
        report.documentName = built->documentName;
        report.page = built->page;
        report.defaultFont = built->defaultFont;
        report.twoPassPageCount = built->twoPassPageCount;
        report.watermark = built->watermark;
        report.watermarkSizeMode = built->watermarkSizeMode;
        report.sections = built->sections;
        for (Section& s : report.sections)
            ownSubreports(s.controls);
        report.useControlIndex(built->index);
        return true;
    } catch (const LoadError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

bool LayoutLoader::loadJson(const QByteArray& json, Report& report, QString* error) const
{
    try {
        report.useControlIndex(nullptr);
        buildIn(m_dir, readChainIn(m_dir, parse(json, QStringLiteral("diseño"))), report);
        return true;
    } catch (const LoadError& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace nuv::report
