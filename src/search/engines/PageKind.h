#pragma once

namespace kestrova {

// What a completed result page of an engine is. Engines answer many clients without scripts with a page
// that looks like an answer and is none, so a page with no results is not taken at its word.
enum class PageKind {
    Results,       // it lists results
    NoResults,     // it says the search found nothing
    Challenge,     // it asks to verify a person instead of answering
    EmptySkeleton, // it lists nothing and says nothing: the engine did not answer
};

} // namespace kestrova
