#pragma once

#include <QLabel>

namespace kestrova {

// A panel of the status bar: one line of text, cut with "…" when it is wider than the panel, the whole
// text then leading its tooltip. The detail (why a page failed, each engine's reason) follows in the
// tooltip and is the panel's accessible description; the panel's name is always the whole text.
class StatusPanel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;

    QString fullText() const { return m_full; }
    bool isElided() const { return m_elided; }
    void setFullText(const QString& text);
    // Where a text too long is cut: at its end (the default), or in its middle (a path).
    void setElideMode(Qt::TextElideMode mode) { m_elideMode = mode; }
    void setDetail(const QString& detail);
    // What the panel is, said to assistive technology while there is no detail.
    void setPlainDescription(const QString& description);
    // The panel asks for the room its text needs: at least `minimum` pixels, at most `share` of the status
    // bar's width. Without it the panel takes what the layout gives it.
    void growWithText(int minimum, qreal share);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();

    QString m_full;
    QString m_detail;
    QString m_description;
    bool m_elided = false;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    int m_minimum = 0;
    qreal m_share = 0;
};

} // namespace kestrova
