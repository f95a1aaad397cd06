#pragma once

#include "browser/MyhtmlAdapter.h"

#include <QString>

#include <string>

namespace kestrova {

// An element's innerText as a browser renders it with its default style sheet: white space collapsed,
// unrendered elements left out, block boundaries, paragraphs, cells and rows as line breaks and tabs.
// The element itself is measured even when hidden: a browser then gives its text content, which this
// matches up to white space. buffer is scratch space that one page's links share, so that each text
// needs no allocation of its own.
QString innerText(html::Node element, std::string& buffer);

} // namespace kestrova
