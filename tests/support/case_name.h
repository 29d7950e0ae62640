// Names of parameterised test cases, for INSTANTIATE_TEST_SUITE_P's last argument: a case
// shows by its `name`, a number by a label and its value ("Zoom2_5"), a tuple by its parts
// joined with "_".
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class CaseName {
 public:
  // `numberLabel` goes before each number of the case (a zoom by default).
  explicit CaseName(const char* numberLabel = "Zoom") : m_label(numberLabel) {}

  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return of(info.param);
  }

 private:
  template <class Case>
  std::string of(const Case& c) const {
    return std::string(c.name);
  }
  std::string of(double value) const {
    std::ostringstream text;
    text << value;
    std::string name = m_label + text.str();
    for (char& ch : name)
      if (ch == '.')
        ch = '_';
      else if (ch == '-')
        ch = 'm';
    return name;
  }
  std::string of(int value) const { return of(static_cast<double>(value)); }
  template <class... Parts>
  std::string of(const std::tuple<Parts...>& parts) const {
    return joined(parts, std::index_sequence_for<Parts...>());
  }
  template <class Tuple, std::size_t... I>
  std::string joined(const Tuple& parts, std::index_sequence<I...>) const {
    std::string name;
    ((name += (I ? "_" : "") + of(std::get<I>(parts))), ...);
    return name;
  }

  std::string m_label;
};

// Every case of one table with every value of another, as tuples (the first table's first).
template <class First, class Second>
auto everyPair(const First& first, const Second& second) {
  return ::testing::Combine(::testing::ValuesIn(first), ::testing::ValuesIn(second));
}
template <class First>
auto everyPair(const First& first, std::initializer_list<double> second) {
  return everyPair(first, std::vector<double>(second));
}

// Failure messages show a case of a table by its name: the line after the case's struct.
#define VQ_CASE_PRINTS_ITS_NAME(Case)                    \
  inline void PrintTo(const Case& c, std::ostream* os) { \
    *os << c.name;                                       \
  }
