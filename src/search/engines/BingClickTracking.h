#pragma once

#include <QString>
#include <QUrl>

namespace kestrova {

// Bing's click-tracking links, a primitive a definition names ("bingClickTracking"). The engine wraps result links in
// click-tracking addresses, https://<host>.bing.com/ck/a?...&u=a1<base64url>, which hide the "/soft/" of the target
// from the walk. Returns the target of such an address, resolved against the address of the page that holds the link;
// returns every other address, and every wrapped address whose target does not decode cleanly, exactly as it was given.
QString UnwrapEngineRedirect(const QString& address, const QUrl& pageAddress);
// Whether an href as a page writes it (absolute or not) may be such a click-tracking address once resolved:
// false only for one that certainly is none, told without parsing it.
bool MayBeEngineRedirect(QStringView address);

} // namespace kestrova
