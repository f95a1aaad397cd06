#pragma once

#include <QString>

class QUrl;
class QWidget;

namespace kestrova {

// What the window asks of the desktop: open an address in the default browser, and the two modal boxes.
// Tests replace it to record instead of launching a browser or blocking on a box.
class Desktop
{
public:
    virtual ~Desktop() = default;

    // The result is not examined: a desktop without a browser simply opens nothing.
    virtual void openUrl(const QUrl& url);
    // A plain modal message with one OK button, captioned with the application's title.
    virtual void showMessage(QWidget* parent, const QString& text);
    // The program's one error report: the error's text in a modal box, after which the program goes on.
    virtual void showError(QWidget* parent, const QString& text);
};

} // namespace kestrova
