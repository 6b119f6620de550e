// The worked example the tests of every layer come back to: born 9/15/43 and
// 12/31/1999, a pair is 91 % compatible physically, 35 % emotionally, 87 %
// intellectually and 71 % on average. Here is what the printer gets for it.
#pragma once

#include <string>

namespace velquora {

// The heading of a pass on the printer: the names, then the dates as they
// were typed.
inline std::string PrintedHeading(const std::string& name1, const std::string& name2,
                                  const std::string& date2 = "12/31/1999") {
  return "Velquora of " + name1 + " and " + name2 + ":\r\n" + "Dates of birth are 9/15/43 and " +
         date2 + ".\r\n";
}

// The worked example's figures, and the four empty lines that end a pass.
inline std::string PrintedFigures() {
  return "\r\n"
         "Physical:      91 %\r\n"
         "Emotional:     35 %\r\n"
         "Intellectual:  87 %\r\n"
         "\r\n"
         "    Average:   71 %\r\n"
         "\r\n\r\n\r\n\r\n";
}

// One whole pass of the worked example on the printer.
inline std::string PrintedReport(const std::string& name1, const std::string& name2,
                                 const std::string& date2 = "12/31/1999") {
  return PrintedHeading(name1, name2, date2) + PrintedFigures();
}

}  // namespace velquora
