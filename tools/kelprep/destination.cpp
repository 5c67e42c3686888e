#include "destination.h"

#include "kelvane/kelvane.h"

namespace kelvane {

bool check_base_name(const std::string& name, const std::string& what,
                     const std::string& example_stem, std::string* error) {
  *error = base_name_problem(name, what, example_stem);
  return error->empty();
}

}  // namespace kelvane
