// The registry's keys and values, kept in one text file per hive and written
// whole through a temporary file renamed over the old one, so a crash never
// leaves half a file. A file that cannot be read is moved aside (kept, never
// overwritten) and reported; the values that could be read stay.
//
// What a process changes is in memory at once; the file takes changes in
// groups (the values set through one open key go together, see registry.cpp),
// so a kill loses a group but never splits it. A temporary file left by a
// killed save is removed by the next process to load the hive once its
// writer is gone.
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
using RegKeys = std::map<std::string, RegKey>;  // by lower-case path, "" is the hive's root

// One change to the keys, as a save applies it to what the file holds.
struct RegChange {
  enum Kind { kCreateKey, kDeleteKey, kSetValue, kDeleteValue } kind;
  std::string path;   // the key's path as written
  RegValue value;     // kSetValue: the value; kDeleteValue: its name
};

class RegistryHive {
 public:
  RegistryHive(std::string file, bool read_only);
  const std::string& file() const { return file_; }
  bool read_only() const { return read_only_; }

  // Reads the file once (on first use), and removes the temporary files of
  // saves whose process is gone.
  void Load();
  // The keys as this process sees them: what the file holds and every
  // change made since, saved or not.
  RegKeys& keys() { return keys_; }
  // Applies the changes, in order, to what the file holds and writes the
  // result; false (and a debug line) when it cannot, and then the file and
  // what it holds stay as they were.
  bool Save(const std::vector<RegChange>& changes);
  // Sets the values the changes touched back to what the file holds (after
  // a failed save).
  void Revert(const std::vector<RegChange>& changes);

  // Text form and parsing of keys() (exposed for tests of the format).
  std::string Serialize() const { return Serialize(keys_); }
  // Returns the number of lines that could not be read.
  int Parse(const std::string& text);

 private:
  static std::string Serialize(const RegKeys& keys);
  void RemoveStaleTemporaryFiles() const;

  std::string file_;
  bool read_only_;
  bool loaded_ = false;
  RegKeys keys_;
  RegKeys saved_;  // what the file holds
};

RegistryHive* HiveFor(HKEY predefined);
std::string LowerCase(std::string s);

// Forgets the loaded hives (their files are read again on next use) and the
// changes open keys hold unsaved, e.g. after VANTRELL_CONFIG_DIR changed.
void ResetRegistry();
void DropPendingRegistryChanges();

// For tests: the next save stops after writing part of the temporary file, as
// a crash would (the file is left behind), and reports failure.
void InterruptNextRegistryWrite();

}  // namespace platform::win32
