#pragma once
// The program speaks Spanish (Mexico) whatever the system's language: Qt's
// own texts (standard buttons, file dialogs, context menus) and the dates,
// calendars and numbers its widgets show.

class QDateTimeEdit;
class QLocale;

namespace nuv::ui {

// The locale of every widget: Spanish as spoken in Mexico.
QLocale localePrograma();

// Loads Qt's Spanish translation into the running application, from the
// copy built into the program (":/i18n") or else from the system's Qt
// translations; false (and the English texts stay) when neither is there.
bool instalaTraduccionQt();

// A date box left on the locale's short format shows the whole year.
void ajustaFormatoFecha(QDateTimeEdit* caja);

// Makes localePrograma() the default locale, installs the translation and
// the whole-year date format. Call before the first widget is created.
bool instalaIdioma();

} // namespace nuv::ui
