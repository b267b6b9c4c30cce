#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>

namespace case_name_detail {

template <class Case, class = void>
struct HasNameField : std::false_type {};
template <class Case>
struct HasNameField<Case, std::void_t<decltype(std::declval<const Case&>().name)>> : std::true_type {};

}  // namespace case_name_detail

// Names the rows of a table of cases, so that a failure says which row it
// was: after the row's name field, or, for rows that are known by a value
// (an error code, a number), after NameOfCase(row), which the test defines
// beside the row's type. Names hold only letters, digits and underscores.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    if constexpr (case_name_detail::HasNameField<Case>::value) {
      return std::string(info.param.name);
    } else {
      return NameOfCase(info.param);
    }
  }
};
