#pragma once
// Private to the parsers of platform/db (Jet SQL, dataset filters): not for use elsewhere.

namespace zel::db::internal {

// The deepest nesting (brackets, NOT and sign chains, subqueries) a parser follows. Deeper text
// is refused with a clear error before its recursion can exhaust the stack.
inline constexpr int MaxNestingDepth = 200;

} // namespace zel::db::internal
