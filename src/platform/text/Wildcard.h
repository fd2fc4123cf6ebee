#pragma once
// Matching a text against a pattern in which some tokens (such as "*") stand for any run of
// characters, none included. Backtracking to the last such run is enough: a later run can take
// over whatever an earlier one would have taken.

#include <cstddef>

namespace zel::text {

// textSize characters against patternSize tokens: isRun(p) tells whether token p stands for any
// run, matchesOne(p, t) whether token p matches character t. At worst textSize * patternSize
// steps.
template <typename IsRun, typename MatchesOne>
bool matchesWildcards(std::size_t textSize, std::size_t patternSize, IsRun isRun, MatchesOne matchesOne)
{
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t runP = patternSize; // the last run token passed; patternSize for none yet
    std::size_t runT = 0;           // where the text stood when it was passed
    while (t < textSize) {
        if (p < patternSize && isRun(p)) {
            runP = p++;
            runT = t;
        } else if (p < patternSize && matchesOne(p, t)) {
            ++p;
            ++t;
        } else if (runP != patternSize) {
            p = runP + 1; // the run takes one character more
            t = ++runT;
        } else {
            return false;
        }
    }
    while (p < patternSize && isRun(p))
        ++p;
    return p == patternSize;
}

} // namespace zel::text
