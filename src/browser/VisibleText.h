#pragma once

#include "browser/MyhtmlAdapter.h"

#include <QString>

#include <algorithm>
#include <string>

namespace kestrova {

// What one page's link texts may take: each text at most perText bytes of UTF-8, and all of them together
// at most total, where each node walked for them counts as one byte too. Links nested in each other each
// hold the rest of the page; this keeps the texts, and the work of making them, in proportion to the page.
class TextBudget
{
public:
    TextBudget(qsizetype perText, qsizetype total) : m_perText(perText), m_remaining(total) {}

    qsizetype perText() const { return m_perText; }
    qsizetype remaining() const { return m_remaining; }
    void spend(qsizetype bytes) { m_remaining -= std::min(bytes, m_remaining); }

private:
    qsizetype m_perText;
    qsizetype m_remaining;
};

// An element's innerText as a browser renders it with its default style sheet: white space collapsed,
// unrendered elements left out, block boundaries, paragraphs, cells and rows as line breaks and tabs.
// The element itself is measured even when hidden: a browser then gives its text content, which this
// matches up to white space. buffer is scratch space that one page's links share, so that each text
// needs no allocation of its own. A text that outgrows its budget is cut between two characters, and the
// walk stops there.
QString innerText(html::Node element, std::string& buffer, TextBudget& budget);

} // namespace kestrova
