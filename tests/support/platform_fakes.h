// Fakes of the platform services, for tests that stage a machine: a locale,
// a drive list, a command line, ... Install them with ScopedService.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelmar::platform {

// Each fake keeps its state in public fields: a test fills them to stage an answer, and the
// overrides read them at call time, so a change shows on the next call. Overrides that change
// something write to the same fields, where the test can inspect the result.
struct FakeLocale final : Locale {
    std::uint16_t id = 0x0422;
    std::uint16_t systemLanguageId() const override { return id; }
};

struct FakeDrives final : Drives {
    std::vector<Drive> drives;
    std::vector<Drive> list() const override { return drives; }
};

struct FakeTempDirectory final : TempDirectory {
    std::string dir;
    std::string path() const override { return dir; }
};

struct FakeCommandLine final : CommandLine {
    std::string line;
    std::string text() const override { return line; }
};

// Semaphores that live in this object only.
struct FakeSemaphores final : Semaphores {
    std::map<std::string, int> counts;
    std::unique_ptr<Semaphore> openOrCreate(const std::string& name, bool& existed) override {
        struct Held final : Semaphore {
            // Refers into the map, whose nodes stay put as other names are added; the entry must
            // outlive this handle.
            int& count;
            explicit Held(int& c) : count(c) {}
            void release() override {
                // Caps the count at one: 0 becomes 1, and 1 stays 1.
                if (count < 1) ++count;
            }
        };
        // A repeated name keeps its current count. Entries stay after their handles are destroyed,
        // so reopening still reports existed.
        auto [it, inserted] = counts.try_emplace(name, 1);
        existed = !inserted;
        return std::make_unique<Held>(it->second);
    }
};

struct FakeFontTable final : FontTable {
    std::set<std::string> added;
    bool accept = true;
    bool add(const std::string& path) override {
        // A refused path is not recorded.
        if (!accept) return false;
        added.insert(path);
        return true;
    }
    void remove(const std::string& path) override { added.erase(path); }
    std::string webFontFaces() const override { return {}; }
};

struct FakeSettingsStore final : SettingsStore {
    bool key = false;
    bool writable = true;
    std::map<std::string, std::string> values;
    bool keyExists() const override { return key; }
    void createKey() override { key = true; }
    std::optional<std::string> read(const std::string& name) const override {
        auto it = values.find(name);
        // Staged values stay hidden until the key exists.
        if (!key || it == values.end()) return std::nullopt;
        return it->second;
    }
    bool write(const std::string& name, const std::string& value) override {
        // Refusal comes first, so a failed write neither creates the key nor changes a value.
        if (!writable) return false;
        key = true;
        values[name] = value;
        return true;
    }
};

struct FakeKeyboard final : Keyboard {
    std::vector<KeyboardLayout> layouts;
    int active = 0;
    LockIndicators locks;
    std::optional<KeyboardLayout> activeLayout() const override {
        if (layouts.empty()) return std::nullopt;
        // A test that sets the index must keep it within the list.
        return layouts[static_cast<std::size_t>(active)];
    }
    void activateNextLayout() override {
        // Wraps round: with three layouts, 2 becomes (2 + 1) % 3 = 0. The check avoids a modulo by
        // zero.
        if (!layouts.empty()) active = (active + 1) % static_cast<int>(layouts.size());
    }
    LockIndicators lockIndicators() const override { return locks; }
};

struct FakeVersion final : SystemVersion {
    int id = 2;
    int platformId() const override { return id; }
};

struct FakeSpawner final : ProcessSpawner {
    std::vector<std::string> started;
    bool succeed = true;
    bool spawn(const std::string& path) override {
        // Recorded before the result is known, so failed attempts are listed too.
        started.push_back(path);
        return succeed;
    }
};

}  // namespace kelmar::platform
