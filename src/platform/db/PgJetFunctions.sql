-- The Jet functions of the library's SQL on a PostgreSQL server, in the schema "zel". The
-- translator calls them as zel.<name>; they give what the jet_* functions of the file library
-- give. Plain SQL functions without STRICT, so that the planner can inline them; IMMUTABLE
-- where the result depends on the arguments alone.
--
-- Types: texts are text, counts bigint, other numbers double precision, dates timestamp.
-- Errors the file library raises (a negative count, Mid from 0) raise SQLSTATE 22023 here.

CREATE SCHEMA IF NOT EXISTS zel;

-- Raises the message (SQLSTATE 22023); typed like the value it stands for. Callers pass it a
-- value made from all of their own arguments: with constant arguments only, the planner would
-- run it while it plans the function, whether its branch is taken or not (Mid of a constant
-- text from a computed start, say).
CREATE OR REPLACE FUNCTION zel.fail(message text, v anyelement) RETURNS anyelement
LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RAISE EXCEPTION '%', message USING ERRCODE = '22023';
END
$$;

-- ---- Operators ----

-- "&": Null counts as an empty text; Null only when both are Null.
CREATE OR REPLACE FUNCTION zel.concat(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a IS NULL AND b IS NULL THEN NULL ELSE coalesce(a, '') || coalesce(b, '') END
$$;

-- "+": numbers add, texts concatenate (Null when either is Null), a number of days moves a date.
CREATE OR REPLACE FUNCTION zel.add(a integer, b integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION zel.add(a bigint, b bigint) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION zel.add(a numeric, b numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION zel.add(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT a + b $$;
CREATE OR REPLACE FUNCTION zel.add(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT a || b $$;
CREATE OR REPLACE FUNCTION zel.add(a timestamp, days double precision) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$ SELECT a + days * interval '1 day' $$;
CREATE OR REPLACE FUNCTION zel.add(days double precision, a timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$ SELECT a + days * interval '1 day' $$;

-- "/": always in floating point; Null on division by zero.
CREATE OR REPLACE FUNCTION zel.div(a double precision, b double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT a / nullif(b, 0) $$;

-- "\" and Mod: operands rounded to whole numbers (half to even); Null on division by zero;
-- Mod takes the sign of the dividend.
CREATE OR REPLACE FUNCTION zel.idiv(a double precision, b double precision) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT a::bigint / nullif(b::bigint, 0) $$;

CREATE OR REPLACE FUNCTION zel.mod(a double precision, b double precision) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT mod(a::bigint, nullif(b::bigint, 0)) $$;

-- A Jet LIKE pattern as an anchored regular expression: "*" and "%" any run, "?" and "_" one
-- character, "#" a digit, "[...]" a set ("[!...]" its complement, "a-z" ranges); every other
-- character stands for itself. Matched with ~* (letter case ignored).
CREATE OR REPLACE FUNCTION zel.like_regex(p text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    out text := '^';
    i int := 1;
    n int := length(p);
    c text;
    close int;
    body text;
BEGIN
    IF p IS NULL THEN
        RETURN NULL;
    END IF;
    WHILE i <= n LOOP
        c := substr(p, i, 1);
        IF c = '*' OR c = '%' THEN
            out := out || '.*';
        ELSIF c = '?' OR c = '_' THEN
            out := out || '.';
        ELSIF c = '#' THEN
            out := out || '[0-9]';
        ELSIF c = '[' THEN
            close := strpos(substr(p, i + 1), ']');
            IF close = 0 THEN
                RAISE EXCEPTION 'Like: invalid pattern string (a "[" without "]")' USING ERRCODE = '22023';
            END IF;
            body := substr(p, i + 1, close - 1);
            i := i + close;
            IF body <> '' THEN
                IF left(body, 1) = '!' THEN
                    out := out || '[^' || regexp_replace(substr(body, 2), '([\\\]\[^])', '\\\1', 'g') || ']';
                ELSE
                    out := out || '[' || regexp_replace(body, '([\\\]\[^])', '\\\1', 'g') || ']';
                END IF;
            END IF;
        ELSIF c ~ '[\\.+()|{}^$\]]' THEN
            out := out || '\' || c;
        ELSE
            out := out || c;
        END IF;
        i := i + 1;
    END LOOP;
    RETURN out || '$';
END
$$;

CREATE OR REPLACE FUNCTION zel.like(s text, p text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$ SELECT s ~* zel.like_regex(p) $$;

-- ---- Texts ----

CREATE OR REPLACE FUNCTION zel.len(s text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT length(s)::bigint $$;

CREATE OR REPLACE FUNCTION zel.left(s text, n bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN n < 0 THEN zel.fail('Left: invalid procedure call or argument', s || n::text) ELSE left(s, (CASE WHEN n > 2147483647 THEN 2147483647 ELSE n END)::int) END
$$;

CREATE OR REPLACE FUNCTION zel.right(s text, n bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN n < 0 THEN zel.fail('Right: invalid procedure call or argument', s || n::text) ELSE right(s, (CASE WHEN n > 2147483647 THEN 2147483647 ELSE n END)::int) END
$$;

CREATE OR REPLACE FUNCTION zel.mid(s text, start bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN start < 1 THEN zel.fail('Mid: invalid procedure call or argument', s || start::text) ELSE substr(s, (CASE WHEN start > 2147483647 THEN 2147483647 ELSE start END)::int) END
$$;

CREATE OR REPLACE FUNCTION zel.mid(s text, start bigint, n bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN start < 1 OR n < 0 THEN zel.fail('Mid: invalid procedure call or argument', s || start::text || n::text)
                ELSE substr(s, (CASE WHEN start > 2147483647 THEN 2147483647 ELSE start END)::int,
                            (CASE WHEN n > 2147483647 THEN 2147483647 ELSE n END)::int) END
$$;

-- InStr ignores letter case; an empty text to find is found where the search starts.
-- A count given as a fraction (a division, Abs of a number) is rounded as Jet rounds it to a
-- whole number: to the nearest, halves to the even one.
CREATE OR REPLACE FUNCTION zel.left(s text, n double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.left(s, round(n)::bigint) $$;
CREATE OR REPLACE FUNCTION zel.right(s text, n double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.right(s, round(n)::bigint) $$;
CREATE OR REPLACE FUNCTION zel.mid(s text, start double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.mid(s, round(start)::bigint) $$;
CREATE OR REPLACE FUNCTION zel.mid(s text, start double precision, n double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.mid(s, round(start)::bigint, round(n)::bigint) $$;

CREATE OR REPLACE FUNCTION zel.instr(start bigint, s text, find text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN start IS NULL OR s IS NULL OR find IS NULL THEN NULL
                WHEN start < 1 THEN zel.fail('InStr: invalid procedure call or argument', start)
                WHEN s = '' OR start > length(s) THEN 0
                WHEN find = '' THEN start
                ELSE coalesce(nullif(strpos(lower(substr(s, start::int)), lower(find)), 0) + start - 1, 0) END
$$;

CREATE OR REPLACE FUNCTION zel.instr(s text, find text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.instr(1, s, find) $$;

-- Trim removes blanks and ideographic blanks (U+3000).
CREATE OR REPLACE FUNCTION zel.trim(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT btrim(s, E' \u3000') $$;

CREATE OR REPLACE FUNCTION zel.ltrim(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT ltrim(s, E' \u3000') $$;

CREATE OR REPLACE FUNCTION zel.rtrim(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT rtrim(s, E' \u3000') $$;

CREATE OR REPLACE FUNCTION zel.ucase(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT upper(s) $$;

CREATE OR REPLACE FUNCTION zel.lcase(s text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT lower(s) $$;

CREATE OR REPLACE FUNCTION zel.space(n bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN n < 0 THEN zel.fail('Space: invalid procedure call or argument', n::text) ELSE repeat(' ', least(n, 2147483647)::int) END
$$;

CREATE OR REPLACE FUNCTION zel.space(n double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.space(round(n)::bigint) $$;

CREATE OR REPLACE FUNCTION zel.string(n bigint, c text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN n < 0 OR c = '' THEN zel.fail('String: invalid procedure call or argument', c || n::text)
                ELSE repeat(left(c, 1), least(n, 2147483647)::int) END
$$;

CREATE OR REPLACE FUNCTION zel.string(n double precision, c text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.string(round(n)::bigint, c) $$;

-- A character code counts modulo 256.
CREATE OR REPLACE FUNCTION zel.string(n bigint, code double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.string(n, chr(((code::bigint % 256 + 256) % 256)::int)) $$;

CREATE OR REPLACE FUNCTION zel.replace(s text, find text, replacement text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN find = '' THEN s ELSE replace(s, find, replacement) END $$;

-- ---- Conversions ----

-- A value as Jet writes it: a date without its time part at midnight, a time of day (kept on
-- day 0, 1899-12-30) without its date. The one for dates is STABLE like to_char, which it
-- calls: an IMMUTABLE function calling a STABLE one is not inlined, and a call per row of a
-- find over a date column costs several times the statement itself.
CREATE OR REPLACE FUNCTION zel.cstr(v text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;

CREATE OR REPLACE FUNCTION zel.cstr(v bigint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT v::text $$;

CREATE OR REPLACE FUNCTION zel.cstr(v integer) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT v::text $$;

CREATE OR REPLACE FUNCTION zel.cstr(v smallint) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT v::text $$;

CREATE OR REPLACE FUNCTION zel.cstr(v double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT upper(v::text) $$;

CREATE OR REPLACE FUNCTION zel.cstr(v numeric) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT upper(v::double precision::text) $$;

CREATE OR REPLACE FUNCTION zel.cstr(v timestamp) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN v::date = DATE '1899-12-30' THEN to_char(v, 'HH24:MI:SS')
                WHEN v::time = TIME '00:00' THEN to_char(v, 'YYYY-MM-DD') ELSE to_char(v, 'YYYY-MM-DD HH24:MI:SS') END
$$;

-- A text as the number it writes (blanks around it and thousands separators allowed), or
-- "<name>: type mismatch".
CREATE OR REPLACE FUNCTION zel.text_number(s text, name text) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN s IS NULL THEN NULL
                WHEN replace(btrim(s), ',', '') ~ '^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$'
                    THEN replace(btrim(s), ',', '')::double precision
                ELSE zel.fail(name || ': type mismatch', length(s)::double precision) END
$$;

-- CInt and CLng round half to even and refuse what does not fit.
CREATE OR REPLACE FUNCTION zel.cint(v double precision) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN round(v) NOT BETWEEN -32768 AND 32767 THEN zel.fail('CInt: overflow', (v * 0)::bigint)
                ELSE round(v)::bigint END
$$;

CREATE OR REPLACE FUNCTION zel.clng(v double precision) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN round(v) NOT BETWEEN -2147483648 AND 2147483647 THEN zel.fail('CLng: overflow', (v * 0)::bigint)
                ELSE round(v)::bigint END
$$;

CREATE OR REPLACE FUNCTION zel.cint(s text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.cint(zel.text_number(s, 'CInt')) $$;

CREATE OR REPLACE FUNCTION zel.clng(s text) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.clng(zel.text_number(s, 'CLng')) $$;

CREATE OR REPLACE FUNCTION zel.cdbl(v double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;

CREATE OR REPLACE FUNCTION zel.cdbl(s text) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.text_number(s, 'CDbl') $$;

-- CCur: four decimals, half to even.
CREATE OR REPLACE FUNCTION zel.ccur(v double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT round((v::numeric * 10000)::double precision) / 10000 $$;

CREATE OR REPLACE FUNCTION zel.ccur(s text) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT zel.ccur(zel.text_number(s, 'CCur')) $$;

CREATE OR REPLACE FUNCTION zel.cbool(v double precision) RETURNS smallint
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v <> 0 THEN -1 WHEN v = 0 THEN 0 END::smallint $$;

-- "True" and "False" as texts, other texts as the numbers they write.
CREATE OR REPLACE FUNCTION zel.cbool(s text) RETURNS smallint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE lower(btrim(s)) WHEN 'true' THEN -1::smallint WHEN 'false' THEN 0::smallint
                ELSE zel.cbool(zel.text_number(s, 'CBool')) END
$$;

CREATE OR REPLACE FUNCTION zel.cdate(v timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$ SELECT v $$;

-- Val reads the number at the start of a text, blanks anywhere skipped; 0 when there is none.
CREATE OR REPLACE FUNCTION zel.val(s text) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT coalesce(substring(translate(s, E' \t\r\n', '') FROM '^[+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?')::double precision,
                    CASE WHEN s IS NULL THEN NULL ELSE 0 END)
$$;

-- Str: a leading blank for a number that is not negative.
CREATE OR REPLACE FUNCTION zel.str(v double precision) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN v < 0 THEN regexp_replace(zel.cstr(v), '^-0\.', '-.')
                ELSE ' ' || regexp_replace(zel.cstr(v), '^0\.', '.') END
$$;

-- Nz: an empty text or 0 for Null, as the value's type has it; or the given replacement.
CREATE OR REPLACE FUNCTION zel.nz(v text) RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(v, '') $$;
CREATE OR REPLACE FUNCTION zel.nz(v bigint) RETURNS bigint LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(v, 0) $$;
CREATE OR REPLACE FUNCTION zel.nz(v integer) RETURNS integer LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(v, 0) $$;
CREATE OR REPLACE FUNCTION zel.nz(v smallint) RETURNS smallint LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(v, 0::smallint) $$;
CREATE OR REPLACE FUNCTION zel.nz(v double precision) RETURNS double precision LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(v, 0) $$;
CREATE OR REPLACE FUNCTION zel.nz(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(v, 0) $$;
CREATE OR REPLACE FUNCTION zel.nz(v anycompatible, replacement anycompatible) RETURNS anycompatible
LANGUAGE sql IMMUTABLE AS $$ SELECT coalesce(v, replacement) $$;

-- ---- Numbers ----

CREATE OR REPLACE FUNCTION zel.abs(v double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT abs(v) $$;

CREATE OR REPLACE FUNCTION zel.int(v double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT floor(v) $$;

CREATE OR REPLACE FUNCTION zel.fix(v double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(v) $$;

-- Round: half to even (round() of a double does so).
CREATE OR REPLACE FUNCTION zel.round(v double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT round(v) $$;

CREATE OR REPLACE FUNCTION zel.round(v double precision, digits bigint) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN digits < 0 THEN zel.fail('Round: invalid procedure call or argument', v + digits * 0)
                WHEN digits > 15 THEN v
                ELSE round(v * 10.0::double precision ^ digits) / 10.0::double precision ^ digits END
$$;

CREATE OR REPLACE FUNCTION zel.sgn(v double precision) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT sign(v)::bigint $$;

CREATE OR REPLACE FUNCTION zel.sqr(v double precision) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN v < 0 THEN zel.fail('Sqr: invalid procedure call or argument', v) ELSE sqrt(v) END $$;

-- ---- Dates ----

CREATE OR REPLACE FUNCTION zel.year(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT extract(year FROM d)::bigint $$;

CREATE OR REPLACE FUNCTION zel.month(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT extract(month FROM d)::bigint $$;

CREATE OR REPLACE FUNCTION zel.day(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT extract(day FROM d)::bigint $$;

CREATE OR REPLACE FUNCTION zel.hour(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT extract(hour FROM d)::bigint $$;

CREATE OR REPLACE FUNCTION zel.minute(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT extract(minute FROM d)::bigint $$;

CREATE OR REPLACE FUNCTION zel.second(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT floor(extract(second FROM d))::bigint $$;

-- 1 = Sunday.
CREATE OR REPLACE FUNCTION zel.weekday(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$ SELECT extract(dow FROM d)::bigint + 1 $$;

-- Weeks begin on Sunday; week 1 holds 1 January.
CREATE OR REPLACE FUNCTION zel.week_of_year(d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT (extract(doy FROM d)::bigint + extract(dow FROM date_trunc('year', d))::bigint - 1) / 7 + 1
$$;

-- Interval names: yyyy q m y d w ww h n s.
CREATE OR REPLACE FUNCTION zel.datepart(part text, d timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE lower(btrim(part))
        WHEN 'yyyy' THEN extract(year FROM d)::bigint
        WHEN 'q' THEN extract(quarter FROM d)::bigint
        WHEN 'm' THEN extract(month FROM d)::bigint
        WHEN 'y' THEN extract(doy FROM d)::bigint
        WHEN 'd' THEN extract(day FROM d)::bigint
        WHEN 'w' THEN extract(dow FROM d)::bigint + 1
        WHEN 'ww' THEN zel.week_of_year(d)
        WHEN 'h' THEN extract(hour FROM d)::bigint
        WHEN 'n' THEN extract(minute FROM d)::bigint
        WHEN 's' THEN floor(extract(second FROM d))::bigint
        ELSE zel.fail('DatePart: invalid interval (use yyyy, q, m, y, d, w, ww, h, n or s)', length(part)::bigint) END
$$;

-- Counts the boundaries crossed from a to b.
CREATE OR REPLACE FUNCTION zel.datediff(part text, a timestamp, b timestamp) RETURNS bigint
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE lower(btrim(part))
        WHEN 'yyyy' THEN extract(year FROM b)::bigint - extract(year FROM a)::bigint
        WHEN 'q' THEN (extract(year FROM b)::bigint * 4 + extract(quarter FROM b)::bigint)
                    - (extract(year FROM a)::bigint * 4 + extract(quarter FROM a)::bigint)
        WHEN 'm' THEN (extract(year FROM b)::bigint * 12 + extract(month FROM b)::bigint)
                    - (extract(year FROM a)::bigint * 12 + extract(month FROM a)::bigint)
        WHEN 'y' THEN (b::date - a::date)::bigint
        WHEN 'd' THEN (b::date - a::date)::bigint
        WHEN 'w' THEN trunc((b::date - a::date) / 7.0)::bigint
        WHEN 'ww' THEN ((b::date - extract(dow FROM b)::int) - (a::date - extract(dow FROM a)::int)) / 7
        WHEN 'h' THEN floor(extract(epoch FROM b) / 3600)::bigint - floor(extract(epoch FROM a) / 3600)::bigint
        WHEN 'n' THEN floor(extract(epoch FROM b) / 60)::bigint - floor(extract(epoch FROM a) / 60)::bigint
        WHEN 's' THEN floor(extract(epoch FROM b))::bigint - floor(extract(epoch FROM a))::bigint
        ELSE zel.fail('DateDiff: invalid interval (use yyyy, q, m, y, d, w, ww, h, n or s)', length(part)::bigint) END
$$;

-- A date within Jet's years (100 to 9999), or "<name>: date out of range".
CREATE OR REPLACE FUNCTION zel.checked_date(d timestamp, name text) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN d IS NULL OR extract(year FROM d) BETWEEN 100 AND 9999 THEN d
                ELSE zel.fail(name || ': date out of range', d) END
$$;

-- Months that end shorter keep the last day ("m", 1, 31 January is 28 February).
CREATE OR REPLACE FUNCTION zel.dateadd(part text, n bigint, d timestamp) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
    SELECT zel.checked_date(CASE lower(btrim(part))
        WHEN 'yyyy' THEN d + make_interval(years => n::int)
        WHEN 'q' THEN d + make_interval(months => (n * 3)::int)
        WHEN 'm' THEN d + make_interval(months => n::int)
        WHEN 'y' THEN d + make_interval(days => n::int)
        WHEN 'd' THEN d + make_interval(days => n::int)
        WHEN 'w' THEN d + make_interval(days => n::int)
        WHEN 'ww' THEN d + make_interval(weeks => n::int)
        WHEN 'h' THEN d + make_interval(hours => n::int)
        WHEN 'n' THEN d + make_interval(mins => n::int)
        WHEN 's' THEN d + make_interval(secs => n)
        ELSE zel.fail('DateAdd: invalid interval (use yyyy, q, m, y, d, w, ww, h, n or s)', d) END, 'DateAdd')
$$;

-- Months and days beyond their range carry over, as Jet's DateSerial does; years 0 to 29 are
-- 2000 to 2029, 30 to 99 are 1930 to 1999.
CREATE OR REPLACE FUNCTION zel.dateserial(y bigint, m bigint, d bigint) RETURNS timestamp
LANGUAGE sql IMMUTABLE AS $$
    SELECT zel.checked_date(CASE WHEN floor((full_year * 12 + m - 1) / 12.0) NOT BETWEEN 100 AND 9999
                                     THEN zel.fail('DateSerial: date out of range', TIMESTAMP '2000-01-01' + (full_year + m + d)::double precision * interval '0 s')
                                 ELSE make_timestamp(full_year::int, 1, 1, 0, 0, 0)
                                      + make_interval(months => (m - 1)::int, days => (d - 1)::int) END,
                            'DateSerial')
    FROM (SELECT CASE WHEN y BETWEEN 0 AND 29 THEN y + 2000 WHEN y BETWEEN 30 AND 99 THEN y + 1900 ELSE y END AS full_year) w
$$;

-- dBase's DToC and CToD: "mm/dd/yy"; CToD reads "mm/dd/yy" (years below 50 in this century),
-- "mm/dd/yyyy" and "yyyy-mm-dd"; Null for what is no date.
CREATE OR REPLACE FUNCTION zel.dtoc(d timestamp) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT to_char(d, 'MM/DD/YY') $$;

CREATE OR REPLACE FUNCTION zel.ctod(s text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p text[];
BEGIN
    p := regexp_match(s, '^[ \t\r\n]*([0-9]{1,4})[/.-]([0-9]{1,4})[/.-]([0-9]{1,4})[ \t\r\n]*$');
    IF p IS NULL THEN
        RETURN NULL;
    END IF;
    IF length(p[1]) > 2 THEN
        RETURN make_date(p[1]::int, p[2]::int, p[3]::int)::timestamp;
    ELSIF length(p[3]) <= 2 THEN
        RETURN make_date(CASE WHEN p[3]::int < 50 THEN 2000 ELSE 1900 END + p[3]::int, p[1]::int, p[2]::int)::timestamp;
    END IF;
    RETURN make_date(p[3]::int, p[1]::int, p[2]::int)::timestamp;
EXCEPTION WHEN datetime_field_overflow OR invalid_datetime_format OR numeric_value_out_of_range THEN
    RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION zel.now() RETURNS timestamp
LANGUAGE sql STABLE AS $$ SELECT localtimestamp(0) $$;

CREATE OR REPLACE FUNCTION zel.time() RETURNS text
LANGUAGE sql STABLE AS $$ SELECT to_char(localtimestamp(0), 'HH24:MI:SS') $$;

CREATE OR REPLACE FUNCTION zel.date() RETURNS timestamp
LANGUAGE sql STABLE AS $$ SELECT current_date::timestamp $$;

-- ---- The library's text order ----

-- A sort key of a text: bytea order (bytewise) is the library's text order, and texts that the
-- library calls equal get equal keys. ASCII letters are folded to lower case and trailing
-- blanks dropped; then each character is written as its GBK bytes (one byte for ASCII and the
-- euro sign, two for the rest, so GBK's byte order holds), and a character GBK lacks as 0xFF
-- and its code point in three bytes, after every GBK character. A text of GBK characters only,
-- the common case, is a single convert_to; the class below lists exactly the characters the
-- server's GBK encodes.
CREATE OR REPLACE FUNCTION zel.jet_key_mixed(t text) RETURNS bytea
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT coalesce(string_agg(CASE WHEN m[1] IS NOT NULL THEN convert_to(m[1], 'GBK')
                                    ELSE '\xff'::bytea || substring(int4send(ascii(m[2])) FROM 2) END,
                               ''::bytea ORDER BY n), ''::bytea)
    FROM regexp_matches(t, '([\x01-\x7f\u20ac'
        '\u00a4\u00a7\u00a8\u00b0\u00b1\u00b7\u00d7\u00e0\u00e1\u00e8-\u00ea\u00ec\u00ed'
        '\u00f2\u00f3\u00f7\u00f9\u00fa\u00fc\u0101\u0113\u011b\u012b\u0144\u0148\u014d\u016b'
        '\u01ce\u01d0\u01d2\u01d4\u01d6\u01d8\u01da\u01dc\u0251\u0261\u02c7\u02c9-\u02cb'
        '\u02d9\u0391-\u03a1\u03a3-\u03a9\u03b1-\u03c1\u03c3-\u03c9\u0401\u0410-\u044f\u0451'
        '\u2010\u2013-\u2016\u2018\u2019\u201c\u201d\u2025\u2026\u2030\u2032\u2033\u2035'
        '\u203b\u20ac\u2103\u2105\u2109\u2116\u2121\u2160-\u216b\u2170-\u2179\u2190-\u2193'
        '\u2196-\u2199\u2208\u220f\u2211\u2215\u221a\u221d-\u2220\u2223\u2225\u2227-\u222b'
        '\u222e\u2234-\u2237\u223d\u2248\u224c\u2252\u2260\u2261\u2264-\u2267\u226e\u226f'
        '\u2295\u2299\u22a5\u22bf\u2312\u2460-\u2469\u2474-\u249b\u2500-\u254b\u2550-\u2573'
        '\u2581-\u258f\u2593-\u2595\u25a0\u25a1\u25b2\u25b3\u25bc\u25bd\u25c6\u25c7\u25cb'
        '\u25ce\u25cf\u25e2-\u25e5\u2605\u2606\u2609\u2640\u2642\u3000-\u3003\u3005-\u3017'
        '\u301d\u301e\u3021-\u3029\u3041-\u3093\u309b-\u309e\u30a1-\u30f6\u30fc-\u30fe'
        '\u3105-\u3129\u3220-\u3229\u3231\u32a3\u338e\u338f\u339c-\u339e\u33a1\u33c4\u33ce'
        '\u33d1\u33d2\u33d5\u4e00-\u9fa5\uf92c\uf979\uf995\uf9e7\uf9f1\ufa0c-\ufa0f\ufa11'
        '\ufa13\ufa14\ufa18\ufa1f-\ufa21\ufa23\ufa24\ufa27-\ufa29\ufe30\ufe31\ufe33-\ufe44'
        '\ufe49-\ufe52\ufe54-\ufe57\ufe59-\ufe66\ufe68-\ufe6b\uff01-\uff5e\uffe0-\uffe5'
        ']+)|(.)', 'g') WITH ORDINALITY AS r(m, n)
$$;

-- The GBK bytes of a text, IMMUTABLE as the keys of indexes need. The key below is a plain SQL
-- expression that the planner puts in place of each call, which it does only when every function
-- in it is IMMUTABLE: convert_to is only STABLE (a conversion may be redefined). A role that may
-- name the server's own conversion function gets it as is; any other role gets a PL/pgSQL
-- function that gives the same bytes, at the cost of a call a row.
DO $$
BEGIN
    IF (SELECT rolsuper FROM pg_roles WHERE rolname = current_user) THEN
        EXECUTE $f$CREATE OR REPLACE FUNCTION zel.gbk(t text, encoding name) RETURNS bytea
            LANGUAGE internal IMMUTABLE STRICT PARALLEL SAFE AS 'pg_convert_to'$f$;
    ELSE
        EXECUTE $f$CREATE OR REPLACE FUNCTION zel.gbk(t text, encoding name) RETURNS bytea
            LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS
            $b$BEGIN RETURN convert_to(t, encoding); END$b$ $f$;
    END IF;
END
$$;

-- The key of a text already folded and trimmed whose characters are not all ASCII or common
-- Chinese ones.
CREATE OR REPLACE FUNCTION zel.jet_key_rare(t text) RETURNS bytea
LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT CASE WHEN t ~ ('^[\x01-\x7f\u20ac'
        '\u00a4\u00a7\u00a8\u00b0\u00b1\u00b7\u00d7\u00e0\u00e1\u00e8-\u00ea\u00ec\u00ed'
        '\u00f2\u00f3\u00f7\u00f9\u00fa\u00fc\u0101\u0113\u011b\u012b\u0144\u0148\u014d\u016b'
        '\u01ce\u01d0\u01d2\u01d4\u01d6\u01d8\u01da\u01dc\u0251\u0261\u02c7\u02c9-\u02cb'
        '\u02d9\u0391-\u03a1\u03a3-\u03a9\u03b1-\u03c1\u03c3-\u03c9\u0401\u0410-\u044f\u0451'
        '\u2010\u2013-\u2016\u2018\u2019\u201c\u201d\u2025\u2026\u2030\u2032\u2033\u2035'
        '\u203b\u20ac\u2103\u2105\u2109\u2116\u2121\u2160-\u216b\u2170-\u2179\u2190-\u2193'
        '\u2196-\u2199\u2208\u220f\u2211\u2215\u221a\u221d-\u2220\u2223\u2225\u2227-\u222b'
        '\u222e\u2234-\u2237\u223d\u2248\u224c\u2252\u2260\u2261\u2264-\u2267\u226e\u226f'
        '\u2295\u2299\u22a5\u22bf\u2312\u2460-\u2469\u2474-\u249b\u2500-\u254b\u2550-\u2573'
        '\u2581-\u258f\u2593-\u2595\u25a0\u25a1\u25b2\u25b3\u25bc\u25bd\u25c6\u25c7\u25cb'
        '\u25ce\u25cf\u25e2-\u25e5\u2605\u2606\u2609\u2640\u2642\u3000-\u3003\u3005-\u3017'
        '\u301d\u301e\u3021-\u3029\u3041-\u3093\u309b-\u309e\u30a1-\u30f6\u30fc-\u30fe'
        '\u3105-\u3129\u3220-\u3229\u3231\u32a3\u338e\u338f\u339c-\u339e\u33a1\u33c4\u33ce'
        '\u33d1\u33d2\u33d5\u4e00-\u9fa5\uf92c\uf979\uf995\uf9e7\uf9f1\ufa0c-\ufa0f\ufa11'
        '\ufa13\ufa14\ufa18\ufa1f-\ufa21\ufa23\ufa24\ufa27-\ufa29\ufe30\ufe31\ufe33-\ufe44'
        '\ufe49-\ufe52\ufe54-\ufe57\ufe59-\ufe66\ufe68-\ufe6b\uff01-\uff5e\uffe0-\uffe5'
        ']*$') THEN zel.gbk(t, 'GBK')
                ELSE zel.jet_key_mixed(t) END
$$;

-- This runs for every row a text column sorts by. Not STRICT, so that the planner puts it in
-- place: a text of ASCII and the common Chinese characters (folding and trimming keep a text in
-- that class) is tested and converted without a call of a procedural function.
CREATE OR REPLACE FUNCTION zel.jet_key(s text) RETURNS bytea
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN s IS NULL THEN NULL
                WHEN (s COLLATE "C") ~ '^[\x01-\x7f\u4e00-\u9fa5]*$'
                    THEN zel.gbk(lower(rtrim(s, ' ') COLLATE "C"), 'GBK')
                ELSE zel.jet_key_rare(lower(rtrim(s, ' ') COLLATE "C")) END
$$;

-- Other values are their own keys, so that a key may wrap a value whose type the translator
-- does not know; these inline to the value itself.
CREATE OR REPLACE FUNCTION zel.jet_key(v smallint) RETURNS smallint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION zel.jet_key(v integer) RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION zel.jet_key(v bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION zel.jet_key(v double precision) RETURNS double precision LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION zel.jet_key(v numeric) RETURNS numeric LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION zel.jet_key(v timestamp) RETURNS timestamp LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION zel.jet_key(v bytea) RETURNS bytea LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
CREATE OR REPLACE FUNCTION zel.jet_key(v boolean) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;

-- Min and Max of texts in the library's order (the value itself, not its key).
CREATE OR REPLACE FUNCTION zel.jet_smaller(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL THEN b WHEN b IS NULL THEN a WHEN zel.jet_key(b) < zel.jet_key(a) THEN b ELSE a END
$$;
CREATE OR REPLACE FUNCTION zel.jet_larger(a text, b text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN a IS NULL THEN b WHEN b IS NULL THEN a WHEN zel.jet_key(b) > zel.jet_key(a) THEN b ELSE a END
$$;
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
                   WHERE n.nspname = 'zel' AND p.proname = 'jet_min') THEN
        CREATE AGGREGATE zel.jet_min(text) (SFUNC = zel.jet_smaller, STYPE = text, COMBINEFUNC = zel.jet_smaller, PARALLEL = SAFE);
        CREATE AGGREGATE zel.jet_max(text) (SFUNC = zel.jet_larger, STYPE = text, COMBINEFUNC = zel.jet_larger, PARALLEL = SAFE);
    END IF;
END
$$;

-- ---- Format ----

-- Format(v, mask): a number by a mask of 0 (a digit always shown), # (a digit when there is
-- one), "," (thousands) and "." (the decimal point); a date by yyyy, yy, mm, m, dd, d, hh, nn
-- and ss (mm after hh is minutes). Other masks, and Format(v) alone, give the value as text.
CREATE OR REPLACE FUNCTION zel.format_pattern(mask text, is_date boolean) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
DECLARE
    i integer := 1;
    n integer := length(mask);
    out text := 'FM';
    c text;
    after_hour boolean := false;
BEGIN
    IF is_date THEN
        -- The named date formats as the masks they stand for.
        mask := CASE lower(btrim(mask)) WHEN 'long date' THEN 'yyyy年m月d日' WHEN 'medium date' THEN 'yy-mm-dd'
                                        WHEN 'short date' THEN 'yyyy-mm-dd' WHEN 'long time' THEN 'hh:nn:ss'
                                        WHEN 'short time' THEN 'hh:nn' ELSE mask END;
        n := length(mask);
    END IF;
    IF NOT is_date THEN
        IF mask !~ '^[0#,.]+$' THEN
            RETURN NULL;
        END IF;
        -- The integer part shows every digit, at least as many as the mask has 0s, grouped by
        -- thousands when the mask has a ","; the decimals as the mask has them.
        DECLARE
            int_part text := split_part(mask, '.', 1);
            zeros integer := length(int_part) - length(replace(int_part, '0', ''));
            grouped boolean := position(',' in int_part) > 0;
            k integer;
        BEGIN
            out := '';
            FOR k IN 1..18 LOOP
                IF grouped AND k > 1 AND (k - 1) % 3 = 0 THEN
                    out := ',' || out;
                END IF;
                out := CASE WHEN k <= zeros THEN '0' ELSE '9' END || out;
            END LOOP;
            IF position('.' in mask) > 0 THEN
                out := out || '.' || translate(replace(substr(mask, position('.' in mask) + 1), ',', ''), '#', '9');
            END IF;
            RETURN 'FM' || out;
        END;
    END IF;
    WHILE i <= n LOOP
        c := substr(mask, i, 1);
        IF lower(substr(mask, i, 4)) = 'yyyy' THEN out := out || 'YYYY'; i := i + 4;
        -- The names of the day and the month: marks that zel.format replaces.
        ELSIF lower(substr(mask, i, 4)) = 'dddd' THEN out := out || '"' || chr(1) || '"'; i := i + 4;
        ELSIF lower(substr(mask, i, 4)) = 'mmmm' THEN out := out || '"' || chr(2) || '"'; i := i + 4;
        ELSIF lower(substr(mask, i, 2)) = 'yy' THEN out := out || 'YY'; i := i + 2;
        ELSIF lower(substr(mask, i, 2)) = 'mm' THEN
            out := out || CASE WHEN after_hour THEN 'MI' ELSE 'MM' END; i := i + 2; after_hour := false;
        ELSIF lower(c) = 'm' THEN out := out || CASE WHEN after_hour THEN 'MI' ELSE 'FMMM' END; i := i + 1;
        ELSIF lower(substr(mask, i, 2)) = 'dd' THEN out := out || 'DD'; i := i + 2;
        ELSIF lower(c) = 'd' THEN out := out || 'FMDD'; i := i + 1;
        ELSIF lower(substr(mask, i, 2)) = 'hh' THEN out := out || 'HH24'; i := i + 2; after_hour := true;
        ELSIF lower(substr(mask, i, 2)) = 'nn' THEN out := out || 'MI'; i := i + 2;
        ELSIF lower(substr(mask, i, 2)) = 'ss' THEN out := out || 'SS'; i := i + 2;
        ELSIF c ~ '[A-Za-z]' THEN out := out || '"' || c || '"'; i := i + 1;
        ELSE out := out || c; i := i + 1;
        END IF;
    END LOOP;
    RETURN out;
END
$$;

CREATE OR REPLACE FUNCTION zel.format(v timestamp, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN v IS NULL THEN NULL
                WHEN mask IS NULL OR mask = '' THEN to_char(v, 'YYYY-MM-DD HH24:MI:SS')
                ELSE replace(replace(to_char(v, zel.format_pattern(mask, true)),
                                     chr(1), (ARRAY['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六'])
                                                 [extract(dow FROM v)::int + 1]),
                             chr(2), (ARRAY['一月', '二月', '三月', '四月', '五月', '六月', '七月', '八月', '九月', '十月',
                                            '十一月', '十二月'])[extract(month FROM v)::int]) END
$$;
-- Whether a mask shows a date: a named date format, or no digit placeholder and a letter of
-- a date part outside quoted text.
CREATE OR REPLACE FUNCTION zel.is_date_mask(mask text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN lower(btrim(mask)) IN ('general date', 'long date', 'medium date', 'short date', 'long time',
                                            'medium time', 'short time') THEN true
                WHEN lower(btrim(mask)) IN ('general number', 'currency', 'fixed', 'standard', 'percent', 'scientific',
                                            'yes/no', 'true/false', 'on/off') OR mask ~ '[0#]' THEN false
                ELSE regexp_replace(regexp_replace(mask, '"[^"]*"', '', 'g'), '\\.', '', 'g') ~* '[dmyhnswqc]' END
$$;

-- A number as Jet's day number (days since 30 December 1899, the fraction the time of day),
-- shown by a date mask; Null outside years 100 to 9999.
CREATE OR REPLACE FUNCTION zel.format_day_number(v double precision, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN v > -657435.0 AND v < 2958466.0
                THEN zel.format(date_trunc('second', TIMESTAMP '1899-12-30' + trunc(v) * interval '1 day'
                                                     + abs(v - trunc(v)) * interval '1 day' + interval '0.5 second'), mask) END
$$;

-- A number by a mask of 0, #, "," and ".".
CREATE OR REPLACE FUNCTION zel.format_mask(v double precision, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT rtrim(to_char(v::numeric, zel.format_pattern(mask, false)), '.') $$;

-- A number by one of the named formats; Null for another mask.
CREATE OR REPLACE FUNCTION zel.format_named(v double precision, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE lower(btrim(mask))
        WHEN 'general number' THEN zel.cstr(v)
        WHEN 'fixed' THEN zel.format_mask(v, '0.00')
        WHEN 'standard' THEN zel.format_mask(v, '#,##0.00')
        WHEN 'percent' THEN zel.format_mask(v * 100, '0.00') || '%'
        WHEN 'currency' THEN CASE WHEN v < 0 THEN '￥-' || zel.format_mask(-v, '#,##0.00') ELSE '￥' || zel.format_mask(v, '#,##0.00') END
        WHEN 'yes/no' THEN CASE WHEN v <> 0 THEN 'Yes' ELSE 'No' END
        WHEN 'true/false' THEN CASE WHEN v <> 0 THEN 'True' ELSE 'False' END
        WHEN 'on/off' THEN CASE WHEN v <> 0 THEN 'On' ELSE 'Off' END END
$$;

CREATE OR REPLACE FUNCTION zel.format(v double precision, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN v IS NULL THEN NULL
                WHEN zel.format_named(v, mask) IS NOT NULL THEN zel.format_named(v, mask)
                WHEN zel.is_date_mask(mask) AND zel.format_day_number(v, mask) IS NOT NULL THEN zel.format_day_number(v, mask)
                WHEN zel.format_pattern(mask, false) IS NULL THEN zel.cstr(v)
                ELSE rtrim(to_char(v::numeric, zel.format_pattern(mask, false)), '.') END
$$;
CREATE OR REPLACE FUNCTION zel.format(v numeric, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT zel.format(v::double precision, mask) $$;
CREATE OR REPLACE FUNCTION zel.format(v bigint, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN v IS NULL THEN NULL
                WHEN zel.format_named(v, mask) IS NOT NULL THEN zel.format_named(v, mask)
                WHEN zel.is_date_mask(mask) THEN zel.format(v::double precision, mask)
                WHEN zel.format_pattern(mask, false) IS NULL THEN v::text
                ELSE rtrim(to_char(v, zel.format_pattern(mask, false)), '.') END
$$;
CREATE OR REPLACE FUNCTION zel.format(v integer, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT zel.format(v::bigint, mask) $$;
CREATE OR REPLACE FUNCTION zel.format(v smallint, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT zel.format(v::bigint, mask) $$;
-- A text that writes a date as a date; Null when it is none.
CREATE OR REPLACE FUNCTION zel.text_date(v text) RETURNS timestamp
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE AS $$
BEGIN
    RETURN v::timestamp;
EXCEPTION WHEN others THEN
    RETURN NULL;
END
$$;

-- A text that writes a number is formatted as the number, one that writes a date
-- ("yyyy-mm-dd", a time after it) by a date mask; other texts stay as they are.
CREATE OR REPLACE FUNCTION zel.format(v text, mask text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT CASE WHEN v ~ '^\s*[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]{1,2})?\s*$'
                    THEN zel.format(btrim(v)::double precision, mask)
                WHEN v ~ '^\s*[0-9]{4}-[0-9]{1,2}-[0-9]{1,2}( [0-9]{1,2}:[0-9]{2}(:[0-9]{2})?)?\s*$'
                     AND zel.format_pattern(mask, false) IS NULL AND zel.format_named(0, mask) IS NULL
                    THEN coalesce(zel.format(zel.text_date(v), mask), v)
                ELSE v END
$$;
CREATE OR REPLACE FUNCTION zel.format(v double precision) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT zel.cstr(v) $$;
CREATE OR REPLACE FUNCTION zel.format(v bigint) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v::text $$;
CREATE OR REPLACE FUNCTION zel.format(v timestamp) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT to_char(v, 'YYYY-MM-DD HH24:MI:SS') $$;
CREATE OR REPLACE FUNCTION zel.format(v text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT v $$;
