/*
 * Stores a counted list of names and one notice in a flat byte array of fixed-size text fields.
 * Writing cuts texts to fit, and reading limits both the count and each text, so bytes taken in
 * through assign cannot lead a read outside the block.
 */
#include "interface/panelblock/ProfileListBlock.h"

#include <algorithm>
#include <cstring>

void ProfileListBlock::setNames(const std::vector<std::string>& names) {
    const std::size_t count = std::min(names.size(), kMaxNames);
    bytes_[0] = static_cast<std::uint8_t>(count);
    // Runs over all the slots, not just the used ones, so a shorter list erases the names left by
    // a longer one. Name 2 starts at 1 + 2 * 64 = 129.
    for (std::size_t i = 0; i < kMaxNames; ++i)
        putText(kNames + i * kNameSize, kNameSize, i < count ? names[i] : std::string());
}

void ProfileListBlock::setNotice(const std::string& notice) { putText(kNotice, kNoticeSize, notice); }

void ProfileListBlock::assign(const std::uint8_t* bytes, std::size_t size) {
    bytes_.fill(0);
    if (bytes) std::memcpy(bytes_.data(), bytes, std::min(size, kSize));
}

std::vector<std::string> ProfileListBlock::names() const {
    std::vector<std::string> names;
    // The count byte may come from assign: 200 is read as 100.
    const std::size_t count = std::min<std::size_t>(bytes_[0], kMaxNames);
    for (std::size_t i = 0; i < count; ++i) names.push_back(getText(kNames + i * kNameSize, kNameSize));
    return names;
}

std::string ProfileListBlock::notice() const { return getText(kNotice, kNoticeSize); }

void ProfileListBlock::putText(std::size_t offset, std::size_t size, const std::string& text) {
    std::memset(bytes_.data() + offset, 0, size);
    std::memcpy(bytes_.data() + offset, text.data(), std::min(text.size(), size - 1));
}

std::string ProfileListBlock::getText(std::size_t offset, std::size_t size) const {
    const char* p = reinterpret_cast<const char*>(bytes_.data() + offset);
    return std::string(p, strnlen(p, size - 1));
}
