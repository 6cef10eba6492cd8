#pragma once
// Layouts are JSON files: a full layout lists its page set-up and sections;
// a variant names its base and lists only its differences, so that many
// customer copies share one layout and one set of hooks.
//
// Full layout:
//   {"name": "X", "caption": "...", "page": {"paperWidth": 12240, ...},
//    "font": {"family": "Arial", "size": 10}, "watermark": "file.png",
//    "sections": [{"name": "Detail", "kind": "detail", "height": 300,
//                  "controls": [{"name": "Field1", "type": "field", "field": "COL",
//                                "left": 0, "top": 0, "width": 1000, "height": 240,
//                                "format": "#,##0.00", "align": "right"}]}]}
// Variant:
//   {"name": "Y", "base": "X",
//    "sections": {"Detail": {"height": 400}, "GroupFooter9": null},   (null removes)
//    "controls": {"Field1": {"left": 100}, "Label9": null},   (null removes)
//    "add": {"Detail": [{control}]},
//    "move": {"GroupFooter2": "ReportFooter"}}   (all controls, before "sections")
// A sub-report control may name its layout ("layout": "X"); its rows are set
// by code for every parent row.
// A section with "continueOnNextPage": true that does not fit in what is left
// of a page prints what fits and goes on on the next page.
// A shared block (components/<use>.json: {"width", "height", "params":
// {defaults}, "controls": [...]}) is placed like a control:
//   {"type": "component", "use": "totales", "name": "Totales", "left": 0,
//    "top": 0, "prefix": "", "params": {"titulo": "TOTAL"}}
// "${p}" in the component's texts takes the parameter's value.
// Pictures and the watermark are plain file names in the layout folder or in
// its "images/" folder ("logo.png", "images/logo.png"); paths are refused.

#include "platform/report/Model.h"


namespace nuv::report {

class LayoutLoader {
public:
    // Folder from NUV_LAYOUT_DIR, else <NUV_SOURCE_DIR>/resources/layouts,
    // else the layouts built into the program (":/layouts"), else "layouts"
    // or "../share/nuvcfdi/layouts" beside the program.
    static QString defaultDirectory();

    explicit LayoutLoader(QString directory = defaultDirectory());
    const QString& directory() const { return m_dir; }

    // Fills the report from <name>.json, applying variants over their bases.
    bool load(const QString& name, Report& report, QString* error = nullptr) const;
    // Same from JSON text (a variant's base is still read from the folder).
    bool loadJson(const QByteArray& json, Report& report, QString* error = nullptr) const;

private:
    QString m_dir;
};

} // namespace nuv::report
