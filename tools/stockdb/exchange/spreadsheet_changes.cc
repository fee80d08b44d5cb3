#include "tools/stockdb/exchange/spreadsheet_changes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

namespace stockdb {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// --- numbers

// A spreadsheet keeps a number to this many significant digits.
constexpr int kKeptDigits = 15;
// Longer than any number a spreadsheet writes: a text past it is no number.
constexpr size_t kLongestNumber = 64;

struct Number {
  double Value = 0.0;
  bool Exponent = false;     // 12E3
  bool LeadingZero = false;  // 007: a zero before another digit
  int Significant = 0;       // the mantissa's digits from its first to its last that is not 0
};

// A number as a spreadsheet reads one: a sign, digits with a decimal point
// or comma, an exponent. `written`: as a spreadsheet writes one, which is
// less: no plus sign, no zero before a digit, a digit before the decimal
// mark and one after it, and without an exponent no 0 at the end of the
// fraction (1.5, 0.25, 1.2E+04, 1.20E+04).
std::optional<Number> ReadNumber(std::string_view text, bool written) {
  if (text.empty() || text.size() > kLongestNumber) return std::nullopt;
  Number number;
  char plain[kLongestNumber + 1];
  size_t length = 0;
  size_t at = 0;
  if (text[at] == '+' || text[at] == '-') {
    if (written && text[at] == '+') return std::nullopt;
    if (text[at] == '-') plain[length++] = '-';
    ++at;
  }
  number.LeadingZero = at + 1 < text.size() && text[at] == '0' && IsDigit(text[at + 1]);
  if (written && (number.LeadingZero || at == text.size() || !IsDigit(text[at]))) return std::nullopt;
  int digits = 0;
  int first = -1;  // the places among the mantissa's digits of the first and last not 0
  int last = -1;
  bool mark = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (IsDigit(c)) {
      if (c != '0') {
        if (first < 0) first = digits;
        last = digits;
      }
      ++digits;
      plain[length++] = c;
    } else if ((c == '.' || c == ',') && !mark) {
      mark = true;
      plain[length++] = '.';
    } else {
      break;
    }
  }
  if (digits == 0) return std::nullopt;
  const char end = text[at - 1];
  const bool exponent = at < text.size() && (text[at] == 'E' || text[at] == 'e');
  if (written && (end == '.' || end == ',' || (mark && !exponent && end == '0'))) return std::nullopt;
  if (exponent) {
    number.Exponent = true;
    plain[length++] = 'e';
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) plain[length++] = text[at++];
    const size_t exponentStart = at;
    while (at < text.size() && IsDigit(text[at])) plain[length++] = text[at++];
    if (at == exponentStart) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  const auto read = std::from_chars(plain, plain + length, number.Value);
  if (read.ec != std::errc() || read.ptr != plain + length) return std::nullopt;
  number.Significant = first < 0 ? 1 : last - first + 1;
  return number;
}

// `value` to `digits` significant digits, as a spreadsheet shows it.
double Rounded(double value, int digits) {
  char shown[64];
  const int length = std::snprintf(shown, sizeof shown, "%.*e", std::max(digits, 1) - 1, value);
  double rounded = 0.0;
  std::from_chars(shown, shown + length, rounded);
  return rounded;
}

SpreadsheetChange AsNumbers(std::string_view inRecord, std::string_view inFile) {
  const std::optional<Number> held = ReadNumber(inRecord, false);
  const std::optional<Number> saved = held ? ReadNumber(inFile, true) : std::nullopt;
  if (!saved) return SpreadsheetChange::kNone;
  const bool same = held->Value == saved->Value;
  // The digits a spreadsheet keeps, or as many as its column shows in
  // exponent form; nothing else rounds a number it writes.
  const bool rounded = !same && (saved->Exponent || held->Significant > kKeptDigits) &&
                       Rounded(held->Value, std::min(saved->Significant, kKeptDigits)) == saved->Value;
  if (!same && !rounded) return SpreadsheetChange::kNone;
  if (held->LeadingZero && !saved->LeadingZero && !saved->Exponent) return SpreadsheetChange::kLeadingZeros;
  if (held->Exponent) return SpreadsheetChange::kExponent;
  if (saved->Exponent || rounded) return SpreadsheetChange::kLongNumber;
  return SpreadsheetChange::kNumber;
}

// --- dates

// The months' names in English, German and French, in lower case: a month
// is named by its name or by three or more of its first letters, as every
// abbreviation of these spreadsheets is ("Jan", "Mär", "févr.", "Sept").
struct MonthName {
  std::string_view Name;
  int Month;
};
constexpr MonthName kMonthNames[] = {
    {"january", 1},   {"february", 2}, {"march", 3},     {"april", 4},    {"may", 5},        {"june", 6},
    {"july", 7},      {"august", 8},   {"september", 9}, {"october", 10}, {"november", 11},  {"december", 12},
    {"januar", 1},    {"februar", 2},  {"m\xC3\xA4rz", 3}, {"mrz", 3},    {"mai", 5},        {"juni", 6},
    {"juli", 7},      {"oktober", 10}, {"dezember", 12}, {"janvier", 1},  {"f\xC3\xA9vrier", 2}, {"mars", 3},
    {"avril", 4},     {"juin", 6},     {"juillet", 7},   {"ao\xC3\xBBt", 8}, {"septembre", 9}, {"octobre", 10},
    {"novembre", 11}, {"d\xC3\xA9" "cembre", 12},
};

constexpr size_t kLongestMonthName = 12;

// The month `letters` name; 0 for none, and for letters that begin the
// names of two ("jui": juin, juillet).
int MonthNamed(std::string_view letters) {
  if (letters.size() < 3 || letters.size() > kLongestMonthName) return 0;
  char folded[kLongestMonthName];
  for (size_t i = 0; i < letters.size(); ++i) folded[i] = Folded(letters[i]);
  const std::string_view name(folded, letters.size());
  int month = 0;
  for (const MonthName& known : kMonthNames) {
    if (known.Name.substr(0, name.size()) != name) continue;
    if (month != 0 && month != known.Month) return 0;
    month = known.Month;
  }
  return month;
}

// A text taken apart as a date is: numbers and a month's name between
// separators.
struct Field {
  bool IsMonth = false;
  int Value = 0;  // the number, or the month
  int Digits = 0;
};

struct Fields {
  std::array<Field, 3> Parts{};
  std::array<std::string_view, 2> Between{};
  int Count = 0;
  bool EndsInDot = false;  // "1.2.", "01.02."
  int Months = 0;

  // The one character every separator is, or 0.
  char OneSeparator() const {
    const char c = Between[0].size() == 1 ? Between[0][0] : '\0';
    for (int i = 1; i + 1 < Count; ++i) {
      if (Between[static_cast<size_t>(i)] != std::string_view(&c, 1)) return '\0';
    }
    return c;
  }
};

bool IsSeparator(char c) { return c == ' ' || c == '-' || c == '/' || c == '.' || c == ','; }
bool IsLetter(char c) { return (Folded(c) >= 'a' && Folded(c) <= 'z') || static_cast<unsigned char>(c) >= 0x80; }

std::optional<Fields> Split(std::string_view text) {
  Fields fields;
  size_t at = 0;
  while (at < text.size()) {
    if (fields.Count == static_cast<int>(fields.Parts.size())) return std::nullopt;
    Field& field = fields.Parts[static_cast<size_t>(fields.Count)];
    const size_t start = at;
    if (IsDigit(text[at])) {
      while (at < text.size() && IsDigit(text[at])) {
        // No part of a date has more than four digits.
        if (at - start == 4) return std::nullopt;
        field.Value = field.Value * 10 + (text[at++] - '0');
      }
      field.Digits = static_cast<int>(at - start);
    } else if (IsLetter(text[at])) {
      while (at < text.size() && IsLetter(text[at])) ++at;
      field.IsMonth = true;
      field.Value = MonthNamed(text.substr(start, at - start));
      if (field.Value == 0) return std::nullopt;
      ++fields.Months;
    } else {
      return std::nullopt;
    }
    ++fields.Count;
    const size_t between = at;
    while (at < text.size() && IsSeparator(text[at])) ++at;
    const std::string_view separator = text.substr(between, at - between);
    if (at == text.size()) {
      if (!separator.empty() && separator != ".") return std::nullopt;
      fields.EndsInDot = !separator.empty();
      break;
    }
    if (separator.empty() || separator.size() > 2 || fields.Count > 2) return std::nullopt;
    fields.Between[static_cast<size_t>(fields.Count - 1)] = separator;
  }
  if (fields.Count < 2 || fields.Months > 1) return std::nullopt;
  return fields;
}

struct Date {
  int Year = -1;  // not given
  int YearDigits = 0;
  int Month = 0;
  int Day = 0;  // not given
};

bool Valid(const Date& date) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (date.Month < 1 || date.Month > 12) return false;
  if (date.Year >= 0 && date.YearDigits != 1 && date.YearDigits != 2 && date.YearDigits != 4) return false;
  if (date.Day == 0) return true;
  const bool leap = date.Year < 0 || date.YearDigits <= 2 || (date.Year % 4 == 0 && (date.Year % 100 != 0 || date.Year % 400 == 0));
  return date.Day >= 1 && date.Day <= kDays[date.Month - 1] - (date.Month == 2 && !leap ? 1 : 0);
}

// Two readings of one date; what either leaves out (a year, a day) is
// whatever the other says, and a year of two digits is any of its century.
bool SameDate(const Date& a, const Date& b) {
  if (a.Month != b.Month) return false;
  if (a.Day != 0 && b.Day != 0 && a.Day != b.Day) return false;
  if (a.Year < 0 || b.Year < 0) return true;
  return a.YearDigits <= 2 || b.YearDigits <= 2 ? a.Year % 100 == b.Year % 100 : a.Year == b.Year;
}

enum class Order : uint8_t { kMonthFirst, kDayFirst };  // US; British, German and French

// The dates one text may be, as few as a reading leaves open.
class Dates {
 public:
  void Add(Date date) {
    if (count_ < dates_.size() && Valid(date)) dates_[count_++] = date;
  }
  bool Meets(const Dates& other) const {
    for (size_t i = 0; i < count_; ++i) {
      for (size_t j = 0; j < other.count_; ++j) {
        if (SameDate(dates_[i], other.dates_[j])) return true;
      }
    }
    return false;
  }

 private:
  std::array<Date, 4> dates_{};
  size_t count_ = 0;
};

Date Ymd(const Field* year, const Field& month, const Field* day) {
  Date date;
  if (year != nullptr) {
    date.Year = year->Value;
    date.YearDigits = year->Digits;
  }
  date.Month = month.Value;
  date.Day = day != nullptr ? day->Value : 0;
  return date;
}

// A day or month written as digits has one or two.
bool Short(const Field& field) { return !field.IsMonth && field.Digits <= 2; }

// The dates a month's name with numbers beside it may be: a number before
// the name is the day, one after the name the year, or after a day the
// year. Typed (`typed`), a lone number after the name may be the day too
// ("Jan-5") and a year any number of digits; a spreadsheet writes the
// year in two digits or four.
void NamedMonthDates(const Fields& f, bool typed, Dates& dates) {
  const Field& a = f.Parts[0];
  const Field& b = f.Parts[1];
  const Field* c = f.Count == 3 ? &f.Parts[2] : nullptr;
  const Field& year = c != nullptr ? *c : b;
  const bool yearAsWritten = typed || year.Digits == 2 || year.Digits == 4;
  if (!a.IsMonth && b.IsMonth && Short(a)) {
    if (c == nullptr || yearAsWritten) dates.Add(Ymd(c, b, &a));  // 2-Jan, 01. Feb, 2-Jan-27
  } else if (a.IsMonth && c == nullptr) {
    if (yearAsWritten) dates.Add(Ymd(&b, a, nullptr));  // Jan-27
    if (typed && Short(b)) dates.Add(Ymd(nullptr, a, &b));
  } else if (a.IsMonth && c != nullptr && Short(b) && yearAsWritten) {
    dates.Add(Ymd(c, a, &b));  // Jan 2, 2027
  }
}

// What a spreadsheet of `order` takes `text` for when it reads it.
Dates AsTyped(const Fields& f, Order order) {
  Dates dates;
  if (f.Months == 1) {
    NamedMonthDates(f, true, dates);
    return dates;
  }
  const char separator = f.OneSeparator();
  // A point is a decimal point in the US, a date's separator elsewhere.
  const bool allowed = separator == '-' || separator == '/' || (separator == '.' && order == Order::kDayFirst);
  if (!allowed || (f.EndsInDot && separator != '.')) return dates;
  const Field& a = f.Parts[0];
  const Field& b = f.Parts[1];
  if (f.Count == 2) {
    if (a.Digits == 4) {
      dates.Add(Ymd(&a, b, nullptr));  // 2027-1
    } else if (Short(a) && Short(b)) {
      dates.Add(order == Order::kMonthFirst ? Ymd(nullptr, a, &b) : Ymd(nullptr, b, &a));
    }
    if (Short(a) && b.Digits != 1 && b.Digits != 3) dates.Add(Ymd(&b, a, nullptr));  // 1-50: January 1950
    return dates;
  }
  const Field& c = f.Parts[2];
  if (a.Digits == 4 && Short(b) && Short(c)) {
    dates.Add(Ymd(&a, b, &c));  // 2027-01-02
  } else if (Short(a) && Short(b)) {
    dates.Add(order == Order::kMonthFirst ? Ymd(&c, a, &b) : Ymd(&c, b, &a));
  }
  return dates;
}

// What `text` may be as a spreadsheet of `order` writes a date.
Dates AsWritten(const Fields& f, Order order) {
  Dates dates;
  if (f.Months == 1) {
    NamedMonthDates(f, false, dates);
    return dates;
  }
  const char separator = f.OneSeparator();
  const Field& a = f.Parts[0];
  const Field& b = f.Parts[1];
  if (f.Count == 2) {
    // 01.02., the day and month of LibreOffice in German.
    if (order == Order::kDayFirst && separator == '.' && f.EndsInDot && Short(a) && Short(b)) {
      dates.Add(Ymd(nullptr, b, &a));
    }
    return dates;
  }
  const Field& c = f.Parts[2];
  if (f.EndsInDot || (c.Digits != 2 && c.Digits != 4 && a.Digits != 4)) return dates;
  if (a.Digits == 4 && separator == '-' && Short(b) && Short(c)) {
    dates.Add(Ymd(&a, b, &c));  // 2027-01-02
  } else if (Short(a) && Short(b)) {
    if (order == Order::kMonthFirst && separator == '/') dates.Add(Ymd(&c, a, &b));  // 1/2/2027
    if (order == Order::kDayFirst && (separator == '.' || separator == '/')) dates.Add(Ymd(&c, b, &a));
  }
  return dates;
}

bool DateOf(std::string_view inRecord, std::string_view inFile) {
  const std::optional<Fields> typed = Split(inRecord);
  const std::optional<Fields> written = typed ? Split(inFile) : std::nullopt;
  if (!written) return false;
  for (const Order order : {Order::kMonthFirst, Order::kDayFirst}) {
    if (AsTyped(*typed, order).Meets(AsWritten(*written, order))) return true;
  }
  return false;
}

std::string_view WithoutBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

SpreadsheetChange HowASpreadsheetChanged(std::string_view inRecord, std::string_view inFile) {
  if (inRecord == inFile) return SpreadsheetChange::kNone;
  // A spreadsheet reads a number or a date past the blanks around it.
  const std::string_view held = WithoutBlanks(inRecord);
  if (held == inFile) return SpreadsheetChange::kBlanks;
  if (const SpreadsheetChange number = AsNumbers(held, inFile); number != SpreadsheetChange::kNone) return number;
  return DateOf(held, inFile) ? SpreadsheetChange::kDate : SpreadsheetChange::kNone;
}

std::string_view WhatASpreadsheetDoes(SpreadsheetChange change) {
  switch (change) {
    case SpreadsheetChange::kNone: break;
    case SpreadsheetChange::kBlanks: return "a spreadsheet strips the blanks at either end";
    case SpreadsheetChange::kLeadingZeros: return "a spreadsheet drops leading zeros";
    case SpreadsheetChange::kExponent: return "a spreadsheet reads digits, E and digits as a number in exponent form";
    case SpreadsheetChange::kLongNumber: return "a spreadsheet keeps 15 digits of a number and writes a long one in exponent form";
    case SpreadsheetChange::kNumber: return "a spreadsheet writes a number its own way";
    case SpreadsheetChange::kDate: return "a spreadsheet makes a date of it";
  }
  return "";
}

}  // namespace stockdb
