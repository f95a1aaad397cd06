#pragma once

#include "search/ResultItems.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kestrova {

// Where an engine's later result pages come from: links of its own pager, addresses built from its page
// parameter, or the pager first and built addresses when the first page has none.
enum class PageSource { Pager, Built, Both };

// One engine as its definition file states it (the schema is in docs/engines.md). Everything here is data;
// what is more is a primitive written once in code, named by the definition.
struct EngineDefinition
{
    QString name;        // what kestrova-find --engine takes
    QString displayName; // what the window and the status bar say
    QString version;
    QDate updated;
    QString host;       // where searches go
    QString firstVisit; // a path on the host loaded before the first search; empty for none

    QString searchPath; // "/search"
    QString queryKey;   // "q"

    QString pageKey;    // the query item that says which page ("first", "pn")
    int firstValue = 1; // its value for page 1
    int valueStep = 1;  // what it grows by from one page to the next
    PageSource pages = PageSource::Pager;
    QString pagerPath;  // the path of a pager link; empty for any path on the page's host
    QString pagerText;  // a text a pager link's address holds, as written; empty for none
    int pageLimit = 10; // result pages loaded at most, the first included (EngineProfile::defaultPageLimit)

    ResultItemMarkup results;
    bool itemsAloneAreResults = false; // an item with no title link still makes a page of results
    QString linkPrimitive;             // "bingClickTracking", or empty

    QStringList noResultSelectors;
    QStringList noResultWords; // "…" in a phrase stands for any text

    QStringList checkPaths; // the page's path, or with checkForms a form's target, under one of these
    bool checkForms = false;
    QStringList checkWords;      // in the body text of a page that lists nothing
    QStringList checkTitleWords; // in the document's title
    bool refusedRedirectIsCheck = false;

    QString counterPrimitive; // "bingResultCounter", or empty
    QString counterSelector;
};

// The choice that runs every engine in turn: no engine may take its name.
inline constexpr QStringView allEngines = u"all";

// The primitives a definition may name.
inline constexpr QStringView bingClickTracking = u"bingClickTracking";
inline constexpr QStringView bingResultCounter = u"bingResultCounter";

} // namespace kestrova
