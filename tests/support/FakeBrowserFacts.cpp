// The page-fact reads of the scripted browser; they follow the link reads' document (present or not) and
// take the facts set for its address.
#include "FakeBrowser.h"

namespace kestrova::test {

const FakePageFacts& FakeBrowser::currentFacts() const
{
    if (!m_document)
        throw BrowserError("no document");
    // A page scripted with links alone is read as a browser that keeps no more than the links reads it.
    const auto found = m_facts.constFind(m_location);
    if (found == m_facts.constEnd())
        throw BrowserError("no facts scripted for this page");
    return *found;
}

const FakeElement& FakeBrowser::element(const QString& selector, int index) const
{
    const FakePageFacts& facts = currentFacts();
    const auto matches = facts.elements.constFind(selector);
    if (matches == facts.elements.constEnd() || index < 0 || index >= matches->size())
        throw BrowserError("no such element match");
    return matches->at(index);
}

QString FakeBrowser::documentTitle() const
{
    return currentFacts().title;
}

int FakeBrowser::elementCount(const QString& selector) const
{
    return int(currentFacts().elements.value(selector).size());
}

QString FakeBrowser::elementText(const QString& selector, int index) const
{
    return element(selector, index).text;
}

QString FakeBrowser::elementAttribute(const QString& selector, int index, const QString& name) const
{
    return element(selector, index).attributes.value(name);
}

QStringList FakeBrowser::elementAttributesWithin(const QString& scope, int scopeIndex, const QString& selector,
                                                 const QString& name) const
{
    element(scope, scopeIndex); // the scope must be there
    const FakePageFacts& facts = currentFacts();
    QStringList values;
    for (const FakeElement& match :
         facts.elements.value(scope + u'[' + QString::number(scopeIndex) + QStringLiteral("] ") + selector))
        values.append(match.attributes.value(name));
    return values;
}

} // namespace kestrova::test
