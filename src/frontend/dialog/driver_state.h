// The dialog's record: created at start, alive until the program ends,
// never reset between dialog passes. The dialog's steps exchange their data
// through its named fields (record_steps.h); nothing outside the dialog
// knows it: the core's functions take and give values.
#pragma once

#include <array>
#include <string>

namespace velquora {

struct DriverState {
  // Title screen: entry k (1 to 22) is shown on screen row k; index 0 unused.
  std::array<std::string, 23> TitleLines;

  std::string PersonName1;
  std::string PersonName2;
  // The typed answer until the date checker accepts it, then its cleaned copy.
  std::string BirthDate1;
  std::string BirthDate2;
  std::string PrinterChoice;
  std::string OkAnswer;
  std::string MoreAnswer;

  // Shared by the date checker, the splitter and the calendar.
  std::string DateText;
  std::string DateError;
  float DateMonth = 0;
  float DateDay = 0;
  float DateYear = 0;

  // The date checker's and splitter's own field texts ("Err." after a rejection).
  std::string MonthText;
  std::string DayText;
  std::string YearText;

  // The calendar's result and its own explanation of a year it cannot count
  // (empty until a year falls outside the counted range).
  float DayNumber = 0;
  std::string YearRangeText;

  float DayCount1 = 0;
  float DayCount2 = 0;

  float PhysicalPercent = 0;
  float EmotionalPercent = 0;
  float IntellectualPercent = 0;
  float AveragePercent = 0;
};

}  // namespace velquora
