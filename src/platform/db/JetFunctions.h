#pragma once
// Jet's scalar functions, operators and text collation as SQLite functions. The translator of
// Jet SQL rewrites each Jet function call and each Jet-only operator to the function named here;
// the connection registers all of them on every database it opens.
//
// Values: Booleans are -1 (True) and 0 (False), and any non-zero number is True. Dates travel as
// text "yyyy-mm-dd" (no time part) or "yyyy-mm-dd hh:nn:ss"; a function that takes a date also
// accepts those texts with "/" separators, a Julian-day-free number is not a date. Null in gives
// Null out unless said otherwise.
//
//   jet_add(a, b)          "+": concatenates when either operand is text, else adds numbers
//   jet_concat(a, b)       "&": concatenates, Null taken as ""
//   jet_div(a, b)          "/": floating-point division (Null on division by zero)
//   jet_idiv(a, b)         "\": integer division of the rounded operands
//   jet_mod(a, b)          Mod
//   jet_truth(x)           1 when x is a non-zero number or a text that reads as one, else 0
//   jet_like(text, pattern) Jet LIKE with "*", "?", "#", "[...]" as well as "%" and "_"
//   jet_year(d), jet_month(d), jet_day(d), jet_hour(d), jet_minute(d), jet_second(d)
//   jet_weekday(d)         1 = Sunday
//   jet_datediff(interval, d1, d2)   counts boundaries ("yyyy","q","m","y","d","w","ww","h","n","s")
//   jet_dateadd(interval, n, d)
//   jet_datepart(interval, d)
//   jet_dateserial(y, m, d)
//   jet_timeserial(h, n, s)
//   jet_now(), jet_date(), jet_time()
//   jet_cdate(x), jet_cstr(x), jet_cint(x), jet_clng(x), jet_cdbl(x), jet_ccur(x), jet_cbool(x)
//   jet_val(text), jet_str(number)
//   jet_nz(x), jet_nz(x, y)
//   jet_len(x), jet_left(x, n), jet_right(x, n), jet_mid(x, start), jet_mid(x, start, n)
//   jet_instr(text, find), jet_instr(start, text, find)
//   jet_trim(x), jet_ltrim(x), jet_rtrim(x), jet_ucase(x), jet_lcase(x), jet_space(n),
//   jet_string(n, ch), jet_replace(x, find, with)
//   jet_format(x), jet_format(x, mask)   dates and numbers with the Delphi/VB masks
//   jet_abs(x), jet_int(x), jet_fix(x), jet_round(x), jet_round(x, digits), jet_sgn(x), jet_sqr(x)
//   jet_dtoc(d)            xBase: date to "mm/dd/yy" text
//   jet_ctod(text)         xBase: "mm/dd/yy" or "mm/dd/yyyy" text to a date
//
// Collation "JET": case-insensitive, trailing blanks ignored, Chinese text in GBK byte order.

struct sqlite3;

namespace zel::db {

inline constexpr const char* JetCollation = "JET";

// Registers every function and the collation above; throws DbError when SQLite refuses one.
void registerJetFunctions(sqlite3* db);

} // namespace zel::db
