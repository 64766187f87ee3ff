// The text form of DirectX .x files ("xof 0302txt 0032" or "0064"), read
// into a tree of data objects: each with its template name, its own name,
// the numbers and strings of its data in order, its children and the names
// it refers to. Templates are skipped.
#pragma once

#include <string>
#include <vector>

namespace platform::d3dx8 {

struct XObject {
  std::string type;
  std::string name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  // Children in file order; a reference { Name } is a child of type "&"
  // with that name.
  std::vector<XObject> children;
};

// False (with a reason) for a file that is not text .x data or is malformed.
bool ParseXText(const std::string& text, std::vector<XObject>* top, std::string* why);

}  // namespace platform::d3dx8
