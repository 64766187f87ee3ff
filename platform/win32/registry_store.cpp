/*
 * Keeps two registry hives, a writable one for the user and a read-only one for the machine, as
 * maps in memory backed by text files. HiveFor builds a hive on first request and has Load run
 * Parse over its file; from then on keys_ is what the process sees and saved_ is what the file
 * holds. Save replays a list of changes on a copy of saved_ and renames the serialized result into
 * place. saved_ moves forward only once that has worked, which is what lets Revert take the
 * touched entries of keys_ back after a failure.
 */
#include "win32/registry_store.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "win32/debug_output.h"

namespace platform::win32 {
namespace {

const char kHeader[] = "VANTRELL REGISTRY 1";
// Set by InterruptNextRegistryWrite and used up by the next Save that manages to open its
// temporary file; a Save that returns earlier leaves it set.
bool g_interrupt_next_write = false;

// A variable that is set but empty counts as unset. The result is read when HiveFor constructs the
// user hive, so a later change of the environment has no effect until ResetRegistry.
std::string ConfigDir() {
  if (const char* d = std::getenv("VANTRELL_CONFIG_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/vantrell";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/vantrell";
}

std::string MachineFile() {
  if (const char* d = std::getenv("VANTRELL_CONFIG_DIR"); d && *d)
    return std::string(d) + "/machine-registry";
  return "/etc/xdg/vantrell/registry";
}

// Returns the holder itself by reference, so HiveFor can fill it and ResetRegistry can empty it.
std::unique_ptr<RegistryHive>& User() {
  static std::unique_ptr<RegistryHive> hive;
  return hive;
}

std::unique_ptr<RegistryHive>& Machine() {
  static std::unique_ptr<RegistryHive> hive;
  return hive;
}

// Keeps a name or text on one line of printable ASCII, in the form ReadQuoted undoes: a newline
// becomes \n and the byte 0xE9 becomes \xe9. The loop variable is unsigned so that bytes from 0x80
// up compare and shift as positive numbers.
void Escape(std::string& out, const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads a quoted string at s[*i]; false when malformed.
bool ReadQuoted(const std::string& s, size_t* i, std::string* out) {
  if (*i >= s.size() || s[*i] != '"') return false;
  ++*i;
  out->clear();
  while (*i < s.size()) {
    char c = s[(*i)++];
    if (c == '"') return true;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (*i >= s.size()) return false;
    char e = s[(*i)++];
    if (e == '"' || e == '\\') {
      *out += e;
    } else if (e == 'n') {
      *out += '\n';
    } else if (e == 'x' && *i + 1 < s.size() && HexDigit(s[*i]) >= 0 && HexDigit(s[*i + 1]) >= 0) {
      *out += static_cast<char>(HexDigit(s[*i]) * 16 + HexDigit(s[*i + 1]));
      *i += 2;
    } else {
      return false;
    }
  }
  return false;
}

// Reads one "name"=data line in any of the three forms Serialize writes. On false, v may be partly
// filled and has to be discarded, as Parse does.
bool ParseValue(const std::string& line, RegValue* v) {
  size_t i = 0;
  if (!ReadQuoted(line, &i, &v->name)) return false;
  if (i >= line.size() || line[i++] != '=') return false;
  std::string rest = line.substr(i);
  if (rest.rfind("dword:", 0) == 0) {
    std::string digits = rest.substr(6);
    // Exactly eight digits are required, so x cannot overflow its 32 bits.
    if (digits.size() != 8) return false;
    uint32_t x = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      x = x * 16 + static_cast<uint32_t>(d);
    }
    v->type = REG_DWORD;
    // Data is held lowest byte first: dword:000001f4 (500) becomes the bytes F4 01 00 00.
    v->data = {static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x >> 16),
               static_cast<uint8_t>(x >> 24)};
    return true;
  }
  if (rest.rfind("sz:", 0) == 0) {
    size_t j = 3;
    std::string text;
    // The closing quote must end the line; the terminator that Serialize left out is put back
    // below.
    if (!ReadQuoted(rest, &j, &text) || j != rest.size()) return false;
    v->type = REG_SZ;
    v->data.assign(text.begin(), text.end());
    v->data.push_back(0);
    return true;
  }
  if (rest.rfind("hex(", 0) == 0) {
    size_t close = rest.find("):");
    if (close == std::string::npos || close == 4) return false;
    char* end = nullptr;
    unsigned long type = std::strtoul(rest.c_str() + 4, &end, 10);
    // The number must run right up to the "):" that was found, so hex(3x): is refused.
    if (end != rest.c_str() + close || type > REG_QWORD) return false;
    v->type = static_cast<DWORD>(type);
    v->data.clear();
    std::string bytes = rest.substr(close + 2);
    for (size_t k = 0; k < bytes.size();) {
      if (k + 1 >= bytes.size()) return false;
      int hi = HexDigit(bytes[k]), lo = HexDigit(bytes[k + 1]);
      if (hi < 0 || lo < 0) return false;
      v->data.push_back(static_cast<uint8_t>(hi * 16 + lo));
      k += 2;
      // After a pair comes either the end or a comma, which k++ steps over: 01,ff gives two bytes,
      // while 01ff is refused at the second pair.
      if (k < bytes.size() && bytes[k++] != ',') return false;
    }
    return true;
  }
  return false;
}

// A string value written as sz: must end in its one terminator.
bool PlainString(const RegValue& v) {
  if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0) return false;
  for (size_t i = 0; i + 1 < v.data.size(); ++i)
    if (!v.data[i]) return false;
  return true;
}

// Tries file.damaged, then file.damaged-1, -2 and so on until a name is free, because the rename
// in Load would replace a damaged file kept earlier.
std::string AsideName(const std::string& file) {
  std::string aside = file + ".damaged";
  for (int n = 1; std::filesystem::exists(aside); ++n) aside = file + ".damaged-" + std::to_string(n);
  return aside;
}

}  // namespace

std::string LowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

RegistryHive::RegistryHive(std::string file, bool read_only)
    : file_(std::move(file)), read_only_(read_only) {}

// Keys and values come out in the order of their lower-case names, but are written with the
// spelling they were given.
std::string RegistryHive::Serialize(const RegKeys& keys) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = kHeader;
  out += '\n';
  for (const auto& [lower, key] : keys) {
    // The root has an entry as soon as something looks it up with [], so it is written, as [],
    // only when it holds values.
    if (lower.empty() && key.values.empty()) continue;
    out += '[';
    out += key.path;
    out += "]\n";
    for (const auto& [lname, v] : key.values) {
      out += '"';
      Escape(out, v.name);
      out += "\"=";
      // A REG_DWORD whose data is not four bytes long cannot take the dword form and falls through
      // to hex.
      if (v.type == REG_DWORD && v.data.size() == 4) {
        uint32_t x = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<uint32_t>(v.data[3]) << 24);
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", x);
        out += buf;
      } else if (PlainString(v)) {
        out += "sz:\"";
        Escape(out, std::string(v.data.begin(), v.data.end() - 1));
        out += '"';
      } else {
        out += "hex(" + std::to_string(v.type) + "):";
        for (size_t i = 0; i < v.data.size(); ++i) {
          if (i) out += ',';
          out += kHex[v.data[i] >> 4];
          out += kHex[v.data[i] & 15];
        }
      }
      out += '\n';
    }
  }
  return out;
}

// Replaces keys_ with what can be read from the text and carries on past bad lines, so one of them
// costs only itself, or its section if it is a section line.
int RegistryHive::Parse(const std::string& text) {
  keys_.clear();
  std::istringstream in(text);
  std::string line;
  int bad = 0;
  bool header = false;
  // Points into keys_; a std::map does not move its elements, so it stays valid while other keys
  // are added.
  RegKey* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!header) {
      // Only the first line is tested as the header. A wrong one is counted and then still read as
      // an ordinary line, so a file that begins with a section keeps that section.
      header = true;
      if (line != kHeader) ++bad;
      else continue;
    }
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 2) {
        ++bad;
        // Without a current key, the values under a broken section line are counted as bad instead
        // of landing in the previous key.
        current = nullptr;
        continue;
      }
      std::string path = line.substr(1, line.size() - 2);
      // A section that appears twice is merged into one key, which takes the later spelling; for a
      // repeated value the later line wins.
      RegKey& k = keys_[LowerCase(path)];
      k.path = path;
      current = &k;
      continue;
    }
    RegValue v;
    if (!current || !ParseValue(line, &v)) {
      ++bad;
      continue;
    }
    current->values[LowerCase(v.name)] = v;
  }
  if (!header && !text.empty()) ++bad;
  return bad;
}

void RegistryHive::Load() {
  if (loaded_) return;
  // Set before reading, so the file is read once even if it is missing or damaged; HiveFor calls
  // Load on each request, and a second read would throw away changes in keys_.
  loaded_ = true;
  if (!read_only_) RemoveStaleTemporaryFiles();
  std::ifstream f(file_, std::ios::binary);
  if (!f) return;  // no file yet: an empty hive
  std::stringstream ss;
  ss << f.rdbuf();
  std::string text = ss.str();
  // A zero byte marks the whole file as unreadable: Parse is skipped and the hive starts empty.
  bool binary = text.find('\0') != std::string::npos;
  int bad = binary ? 1 : Parse(text);
  if (binary) keys_.clear();
  // A damaged file is kept aside: the values that could be read are what the
  // next save starts from.
  saved_ = keys_;
  if (bad == 0) return;
  size_t values = 0;
  for (const auto& k : keys_) values += k.second.values.size();
  if (read_only_) {
    DebugLine("registry: %s is damaged (%d unreadable lines); using the %zu values that could be read",
              file_.c_str(), bad, values);
    return;
  }
  std::string aside = AsideName(file_);
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  DebugLine("registry: %s is damaged (%d unreadable lines); kept as %s, going on with the %zu values "
            "that could be read",
            file_.c_str(), bad, ec ? "(could not move it aside)" : aside.c_str(), values);
  if (ec) read_only_ = true;  // never overwrite a file we could not keep
}

namespace {

// Save runs this over its copy of saved_, one change at a time, so a later change sees the effect
// of the earlier ones.
void Apply(RegKeys& keys, const RegChange& c) {
  std::string lower = LowerCase(c.path);
  switch (c.kind) {
    case RegChange::kCreateKey: {
      RegKey& k = keys[lower];
      // A key that already exists keeps its spelling and its values.
      if (k.path.empty()) k.path = c.path;
      break;
    }
    case RegChange::kDeleteKey: keys.erase(lower); break;
    case RegChange::kSetValue:
    case RegChange::kDeleteValue: {
      // A key deleted since the value was set takes the value with it.
      auto it = keys.find(lower);
      // The root is the exception: it needs no kCreateKey, so its entry is made on demand.
      if (it == keys.end() && !lower.empty()) break;
      RegKey& k = keys[lower];
      if (c.kind == RegChange::kSetValue)
        k.values[LowerCase(c.value.name)] = c.value;
      else
        k.values.erase(LowerCase(c.value.name));
      break;
    }
  }
}

// The pid in "<file>.tmp-<pid>", 0 for any other name.
pid_t TemporaryFilePid(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  long pid = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i])) || pid > 1L << 30) return 0;
    pid = pid * 10 + (name[i] - '0');
  }
  return static_cast<pid_t>(pid);
}

}  // namespace

void RegistryHive::RemoveStaleTemporaryFiles() const {
  std::filesystem::path path(file_);
  std::string prefix = path.filename().string() + ".tmp-";
  std::error_code ec;
  // With the error code, a directory that does not exist yet gives an empty loop instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path(), ec)) {
    pid_t pid = TemporaryFilePid(e.path().filename().string(), prefix);
    // Signal 0 only asks whether the process exists. Any error but ESRCH, such as EPERM for
    // another user's process, means it is still there, so its file stays.
    if (pid <= 0) continue;
    // Another process that is still there may be in the middle of its save;
    // one that is gone (or this one, before its first save) left the file.
    if (pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH)) continue;
    std::error_code removed;
    std::filesystem::remove(e.path(), removed);
  }
}

// Works from saved_, which a failed Save leaves alone. If the file holds Width 500 and memory 640,
// Width goes back to 500; a value the file lacks is erased. Creating or deleting a key puts back
// the whole key, or removes it if the file has none.
void RegistryHive::Revert(const std::vector<RegChange>& changes) {
  for (const RegChange& c : changes) {
    std::string lower = LowerCase(c.path);
    auto saved = saved_.find(lower);
    if (c.kind == RegChange::kCreateKey || c.kind == RegChange::kDeleteKey) {
      if (saved == saved_.end())
        keys_.erase(lower);
      else
        keys_[lower] = saved->second;
      continue;
    }
    auto live = keys_.find(lower);
    if (live == keys_.end()) continue;
    std::string name = LowerCase(c.value.name);
    if (saved != saved_.end() && saved->second.values.count(name))
      live->second.values[name] = saved->second.values.at(name);
    else
      live->second.values.erase(name);
  }
}

bool RegistryHive::Save(const std::vector<RegChange>& changes) {
  if (read_only_) return false;
  // Starts from saved_ and not keys_, so changes in memory that are not in this list stay out of
  // the file.
  RegKeys next = saved_;
  for (const RegChange& c : changes) Apply(next, c);
  std::string text = Serialize(next);
  std::filesystem::path path(file_);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Being in the same directory lets rename replace the old file in one step. The pid keeps two
  // processes from writing the same temporary file and tells RemoveStaleTemporaryFiles whose it
  // was.
  std::string temp = file_ + ".tmp-" + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    DebugLine("registry: cannot write %s (%s)", temp.c_str(), std::strerror(errno));
    return false;
  }
  size_t length = text.size();
  bool interrupted = g_interrupt_next_write;
  g_interrupt_next_write = false;
  if (interrupted) length /= 2;
  // A short write counts as a failure; it is not continued.
  bool ok = ::write(fd, text.data(), length) == static_cast<ssize_t>(length);
  if (interrupted) {
    close(fd);
    DebugLine("registry: the write of %s was interrupted; the old file stands", file_.c_str());
    return false;
  }
  // The contents are flushed before the rename, so the real name does not come to stand for data
  // still unwritten. In the next line close comes first in the condition, so the descriptor is
  // closed even when ok is already false.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), file_.c_str()) != 0) {
    DebugLine("registry: cannot write %s (%s)", file_.c_str(), std::strerror(errno));
    unlink(temp.c_str());
    return false;
  }
  saved_ = std::move(next);
  return true;
}

// The hive stays owned by its holder, so the pointer is good until ResetRegistry. Any other
// predefined key gives null.
RegistryHive* HiveFor(HKEY predefined) {
  if (predefined == HKEY_CURRENT_USER) {
    if (!User()) User() = std::make_unique<RegistryHive>(ConfigDir() + "/registry", false);
    User()->Load();
    return User().get();
  }
  if (predefined == HKEY_LOCAL_MACHINE) {
    if (!Machine()) Machine() = std::make_unique<RegistryHive>(MachineFile(), true);
    Machine()->Load();
    return Machine().get();
  }
  return nullptr;
}

void ResetRegistry() {
  // Pending changes go first, while the hives they belong to still exist.
  DropPendingRegistryChanges();
  User().reset();
  Machine().reset();
}

void InterruptNextRegistryWrite() { g_interrupt_next_write = true; }

}  // namespace platform::win32
