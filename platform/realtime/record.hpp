// --record (terminal and window): the keys of a session written as a key script of the
// headless front-end, so that `--headless --keys FILE` plays the same session again.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Writes each key as it arrives, straight to the file (no buffer), so that the record is
// whole however the session ends.
class Recorder {
  public:
    Recorder() = default;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    ~Recorder();
    // Creates the file and writes its header; false (with errno set) when it cannot.
    bool open(const std::string& path, const char* program, uint64_t seed, int speed);
    // A key that reached the keyboard buffer at emulated millisecond ms.
    void key(uint64_t ms, uint16_t key);
    bool is_open() const { return fd_ >= 0; }
    // The session never started (its front-end failed): the file goes, header and all.
    void discard();

  private:
    void put(const std::string& s);
    int fd_ = -1;
    std::string path_;
    uint64_t last_ms_ = 0;
};

// What is wrong with the path of a record file that open could not create (err: its errno):
// a missing folder, a folder named instead of a file, or the system's reason.
std::string record_problem(const std::string& path, int err);

} // namespace plat
