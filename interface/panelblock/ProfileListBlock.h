#pragma once
// The profile list block: what the control panel lists besides the built-in
// profiles, in a shared block of its own ("KRPROFILELIST") beside the
// control-panel block, whose layout stays as it is. It holds the names of the
// profiles read from files, in id order from the first id after the built-in
// ones, and the last notice about a profile file (empty: none).
//
// Layout: byte 0 the number of names; then kMaxNames names of kNameSize bytes
// (zero-terminated); then the notice, kNoticeSize bytes (zero-terminated).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ProfileListBlock {
public:
    static constexpr std::size_t kMaxNames = 100, kNameSize = 64, kNoticeSize = 256;
    static constexpr std::size_t kNames = 1, kNotice = kNames + kMaxNames * kNameSize;
    static constexpr std::size_t kSize = kNotice + kNoticeSize;

    // The first kMaxNames of `names`, each cut to kNameSize - 1 bytes.
    void setNames(const std::vector<std::string>& names);
    void setNotice(const std::string& notice);

    // Replaces the whole block with `size` bytes (missing ones read as zero).
    void assign(const std::uint8_t* bytes, std::size_t size);
    // The names; a count beyond the block reads as kMaxNames.
    std::vector<std::string> names() const;
    std::string notice() const;

    const std::array<std::uint8_t, kSize>& bytes() const { return bytes_; }

private:
    void putText(std::size_t offset, std::size_t size, const std::string& text);
    std::string getText(std::size_t offset, std::size_t size) const;

    std::array<std::uint8_t, kSize> bytes_{};
};
