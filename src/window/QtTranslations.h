#pragma once

class QCoreApplication;

namespace kestrova {

// Qt's own texts (the file dialog, message box buttons, the edit boxes' context menus) in Chinese, as the
// rest of the window, whatever the system's language. Returns whether Qt's translations were found; without
// them those texts stay in English.
bool LoadQtTranslations(QCoreApplication& application);

} // namespace kestrova
