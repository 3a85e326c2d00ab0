/*
 * In-memory versions of the platform interfaces, set up through public fields. A test fills the
 * fields, passes the object to the code under test, and the overrides answer from those fields,
 * with anything left unset reported as a failure in the interface's own way. The registry, version
 * and environment fakes also record calls, so a test can check how the platform was asked as well
 * as what came back.
 */
#pragma once

// Platform queries for tests: the registry, version records, locale and environment they set up.

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sysinfo/SystemSources.h"

namespace calvix::sysinfo::fakes {

class FakeRegistry : public MachineRegistry {
 public:
  std::vector<std::string> keys;                 // keys that open
  std::map<std::string, std::string> texts;      // "key|value name" -> text
  std::map<std::string, std::uint32_t> numbers;  // "key|value name" -> number
  std::optional<std::uint32_t> onlyAccess;       // when set, keys open only with this access
  std::vector<std::string> reads;                // "key|access" of every read, in order

  // Tests must build map keys with this, because Find looks values up by the same joined text.
  static std::string Slot(const std::string& key, const std::string& name) { return key + "|" + name; }

  RegistryRead<std::string> ReadText(const std::string& key, std::uint32_t access, const std::string& name) override {
    return Find(texts, key, access, name);
  }
  RegistryRead<std::uint32_t> ReadNumber(const std::string& key, std::uint32_t access,
                                         const std::string& name) override {
    return Find(numbers, key, access, name);
  }

 private:
  template <class Value>
  RegistryRead<Value> Find(const std::map<std::string, Value>& values, const std::string& key, std::uint32_t access,
                           const std::string& name) {
    // Logged before the key is checked, so attempts that fail to open are recorded too.
    reads.push_back(key + "|" + std::to_string(access));
    RegistryRead<Value> read;
    // The access must match exactly: with onlyAccess set to 0x20119, a read with 0x20019 does not
    // open the key.
    read.keyOpened = std::find(keys.begin(), keys.end(), key) != keys.end() && (!onlyAccess || *onlyAccess == access);
    if (!read.keyOpened) return read;
    const auto found = values.find(Slot(key, name));
    // A missing value leaves keyOpened true and value empty, which differs from a key that did not
    // open.
    if (found != values.end()) read.value = found->second;
    return read;
  }
};

// Both queries fail until their record is set. Only the extended query is counted, so a test can
// tell whether it was made at all.
class FakeVersionSource : public VersionSource {
 public:
  std::optional<OsVersionInfo> info;
  std::optional<OsVersionInfoEx> ex;
  int exQueries = 0;

  std::optional<OsVersionInfo> QueryVersion() override { return info; }
  std::optional<OsVersionInfoEx> QueryVersionEx() override {
    ++exQueries;
    return ex;
  }
};

class FakeLocale : public LocaleSource {
 public:
  std::uint16_t langId = 0x0409;
  std::map<std::uint32_t, std::string> items;  // missing items fail

  std::uint16_t UserDefaultLangId() override { return langId; }
  std::optional<std::string> UserLocaleInfo(std::uint32_t item, std::uint32_t capacity) override {
    const auto found = items.find(item);
    // The capacity includes the terminator, so a 4-character text needs 5; at 4 the call fails
    // rather than cutting the text.
    if (found == items.end() || found->second.size() >= capacity) return std::nullopt;
    return found->second;
  }
};

// Behaves as GetEnvironmentVariableA does, and records the buffer sizes it was offered.
class FakeEnvironment : public EnvironmentSource {
 public:
  std::map<std::string, std::string> variables;
  std::vector<std::size_t> offered;

  std::uint32_t GetVariable(const std::string& name, std::span<char> buffer, std::uint32_t& error) override {
    offered.push_back(buffer.size());
    const auto found = variables.find(name);
    if (found == variables.end()) {
      error = 203;  // ERROR_ENVVAR_NOT_FOUND
      return 0;
    }
    const std::string& value = found->second;
    // A 5-character value in a 5-byte buffer returns 6, the size needed, and in a 6-byte buffer
    // returns 5. The too-small case writes neither the buffer nor `error`, and it also catches an
    // empty buffer before anything is stored.
    if (value.size() >= buffer.size()) return static_cast<std::uint32_t>(value.size() + 1);
    std::copy(value.begin(), value.end(), buffer.begin());
    buffer[value.size()] = '\0';
    // An empty variable also returns 0, so only this cleared error tells it from one that was not
    // found.
    error = 0;
    return static_cast<std::uint32_t>(value.size());
  }
};

}  // namespace calvix::sysinfo::fakes
