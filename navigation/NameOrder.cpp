#include "navigation/NameOrder.h"

#include "platform/NameCase.h"

#include <QCollatorSortKey>
#include <QString>

#include <algorithm>
#include <numeric>
#include <string_view>

namespace navigation {

namespace {

constexpr char FirstPrintable = 0x20;
constexpr char LastPrintable = 0x7E;
// Below this many names the collator's own keys cost less than checking the ranks once.
constexpr size_t RanksWorthwhile = 1000;

bool IsPrintableAscii(const std::string& name)
{
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return c >= FirstPrintable && c <= LastPrintable; });
}

QString ToText(const std::string& name)
{
    return QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size()));
}

// One name's place in the sort: the key's first eight bytes as a number (most comparisons end
// there), where the whole key lies in the shared buffer, and the name's index.
struct KeyRef {
    uint64_t head;
    uint32_t offset;
    uint32_t length;
    uint32_t index;
};

uint64_t KeyHead(std::string_view key)
{
    uint64_t head = 0;
    for (size_t i = 0; i < 8; ++i)
        head = (head << 8) | (i < key.size() ? static_cast<unsigned char>(key[i]) : 0u);
    return head;
}

// Orders by key, then by bytes; keyOf appends a name's key to its second argument. All keys share
// one buffer, so making them costs no allocation per name and comparing them none at all.
template<typename KeyOf>
std::vector<uint32_t> OrderByKeys(const std::vector<std::string>& names, KeyOf keyOf)
{
    std::string buffer;
    size_t total = 0;
    for (const std::string& name : names)
        total += name.size();
    buffer.reserve(total);
    std::vector<KeyRef> refs(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t offset = buffer.size();
        keyOf(names[i], buffer);
        const std::string_view key(buffer.data() + offset, buffer.size() - offset);
        refs[i] = { KeyHead(key), static_cast<uint32_t>(offset),
                    static_cast<uint32_t>(key.size()), static_cast<uint32_t>(i) };
    }
    const char* const keys = buffer.data();
    std::sort(refs.begin(), refs.end(), [&](const KeyRef& a, const KeyRef& b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int byKey = std::string_view(keys + a.offset, a.length)
                                  .compare(std::string_view(keys + b.offset, b.length));
        return byKey != 0 ? byKey < 0 : names[a.index] < names[b.index];
    });
    std::vector<uint32_t> order;
    order.reserve(refs.size());
    for (const KeyRef& ref : refs)
        order.push_back(ref.index);
    return order;
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

NameOrder::NameOrder(const QLocale& locale)
    : m_collator(locale), m_plain(locale.language() == QLocale::C)
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

void NameOrder::Sort(std::vector<std::string>& names)
{
    const std::vector<uint32_t> order = Order(names);
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const uint32_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}

std::vector<uint32_t> NameOrder::Order(const std::vector<std::string>& names)
{
    // The C locale has no alphabet of its own: code-point order of the case-folded names.
    if (m_plain)
        return OrderByKeys(names, [](const std::string& name, std::string& key) {
            platform::AppendFoldedKey(name, key);
        });
    if (names.size() >= RanksWorthwhile && std::all_of(names.begin(), names.end(), IsPrintableAscii)
        && AsciiRanksUsable())
        return OrderByKeys(names, [this](const std::string& name, std::string& key) {
            for (const char c : name)
                key += static_cast<char>(m_rank[static_cast<unsigned char>(c)]);
        });
    return OrderByCollatorKeys(names);
}

bool NameOrder::AsciiRanksUsable()
{
    if (m_ranksState != Ranks::Unknown)
        return m_ranksState == Ranks::Usable;
    m_ranksState = Ranks::Unusable;

    // Rank the printable characters as the collator orders them alone.
    std::vector<char> chars;
    for (char c = FirstPrintable; c <= LastPrintable; ++c) {
        // A character the collator ignores has no rank of its own.
        if (m_collator.compare(QString(QChar(c)), QString()) == 0)
            return false;
        chars.push_back(c);
    }
    const auto compareChars = [this](char a, char b) {
        return m_collator.compare(QString(QChar(a)), QString(QChar(b)));
    };
    std::stable_sort(chars.begin(), chars.end(),
                     [&](char a, char b) { return compareChars(a, b) < 0; });
    uint8_t rank = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (i > 0 && compareChars(chars[i - 1], chars[i]) != 0)
            ++rank;
        m_rank[static_cast<unsigned char>(chars[i])] = rank;
    }

    // Ranks compared character by character must order every string of up to two characters
    // as the collator does; that rules out contractions ("ch" in Czech) and characters that
    // differ below the first level. Checking neighbours in rank order suffices, both orders
    // being total.
    std::vector<std::string> samples;
    for (const char a : chars) {
        samples.emplace_back(1, a);
        for (const char b : chars)
            samples.push_back(std::string { a, b });
    }
    const auto rankKey = [this](const std::string& s) {
        std::string key;
        for (const char c : s)
            key += static_cast<char>(m_rank[static_cast<unsigned char>(c)]);
        return key;
    };
    std::sort(samples.begin(), samples.end(), [&](const std::string& a, const std::string& b) {
        return rankKey(a) < rankKey(b);
    });
    for (size_t i = 1; i < samples.size(); ++i) {
        const int byRank = Sign(rankKey(samples[i - 1]).compare(rankKey(samples[i])));
        const int byCollator =
                Sign(m_collator.compare(ToText(samples[i - 1]), ToText(samples[i])));
        if (byRank != byCollator)
            return false;
    }
    m_ranksState = Ranks::Usable;
    return true;
}

std::vector<uint32_t> NameOrder::OrderByCollatorKeys(const std::vector<std::string>& names) const
{
    std::vector<QCollatorSortKey> keys;
    keys.reserve(names.size());
    for (const std::string& name : names)
        keys.push_back(m_collator.sortKey(ToText(name)));
    std::vector<uint32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int byKey = keys[a].compare(keys[b]);
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });
    return order;
}

} // namespace navigation
