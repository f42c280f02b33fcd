#pragma once

// SQLite functions that the Jet translation (JetDialect) calls, so that a value compares on
// SQLite as the program reads it and as Jet's typed columns would compare it:
// - qel_date(x): the point in time that a text names (a stored date form or a day-first date, as
//   Value::toDateTime reads it) in the stored form "yyyy-mm-dd[ hh:mm:ss[.fff]]", whose texts
//   sort as their points in time do; Null for any other text, for a number and for Null.
// - qel_isdate(x): 1 where qel_date(x) is a point in time, else 0 (Jet's IsDate).
// - qel_number(x): a number as it is; a text that is wholly a number (as ExactAmount::fromText
//   reads it: blanks around it, an exponent), that number with every digit it has; Null for
//   anything else.
// - qel_sum(x): Jet's Sum, the values added as the decimals they stand for (a binary number as
//   its fifteen significant digits, a text by its own digits), so that the total is the decimal
//   sum and not the binary one with its rounding error; an integer when every value is a whole
//   number, Null when none is there, and a text of its digits in the rare total that no binary
//   number holds exactly.
// Neither makes up a number: a text that is no number in a sum, and a value or total of 10^19
// or more, which no amount reaches, end the statement with an error that names it.
namespace JetFunctions {

// Makes the functions part of every SQLite connection that this process opens from now on.
void install();

} // namespace JetFunctions
