// The registry's keys and values, kept in one text file per hive and written
// whole through a temporary file renamed over the old one, so a crash never
// leaves half a file. A file that cannot be read is moved aside (kept, never
// overwritten) and reported; the values that could be read stay.
//
// HKEY_CURRENT_USER: $VANTRELL_CONFIG_DIR/registry, else
// $XDG_CONFIG_HOME/vantrell/registry (default ~/.config). HKEY_LOCAL_MACHINE
// (read-only): $VANTRELL_CONFIG_DIR/machine-registry, else
// /etc/xdg/vantrell/registry.
//
// The file:
//   VANTRELL REGISTRY 1
//   [Software\AppShell Apps\Vantrell]
//   "Width"=dword:000001f4
//   "Name"=sz:"text with \" \\ \n and \x7f escaped"
//   "Guid"=hex(3):01,02,...
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::win32 {

struct RegValue {
  std::string name;  // as written; looked up without regard to case
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

struct RegKey {
  std::string path;  // as written
  std::map<std::string, RegValue> values;  // by lower-case name
};

class RegistryHive {
 public:
  RegistryHive(std::string file, bool read_only);
  const std::string& file() const { return file_; }
  bool read_only() const { return read_only_; }

  // Reads the file once (on first use).
  void Load();
  // by lower-case path, "" is the hive's root
  std::map<std::string, RegKey>& keys() { return keys_; }
  // Writes all keys to the file; false (and a debug line) when it cannot.
  bool Save();

  // Text form and parsing (exposed for tests of the format).
  std::string Serialize() const;
  // Returns the number of lines that could not be read.
  int Parse(const std::string& text);

 private:
  std::string file_;
  bool read_only_;
  bool loaded_ = false;
  std::map<std::string, RegKey> keys_;
};

RegistryHive* HiveFor(HKEY predefined);
std::string LowerCase(std::string s);

// Forgets the loaded hives (their files are read again on next use), e.g.
// after VANTRELL_CONFIG_DIR changed.
void ResetRegistry();

// For tests: the next save stops after writing part of the temporary file, as
// a crash would, and reports failure.
void InterruptNextRegistryWrite();

}  // namespace platform::win32
