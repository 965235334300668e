// The resolve step of every method call, from C++ callers and scripts alike:
// which row of a class (most derived first) takes the arguments. A row fits
// when each argument fits its parameter and every parameter left out has a
// default (or is ByRef); the row with the fewest conversions wins, the first
// one on a tie. Choices depend on the argument tags alone, so each is made
// once per (class, member, tags) and remembered.
#include <algorithm>
#include <functional>

#include "Marshal.h"

namespace orvex::host {
namespace {

constexpr size_t kMaxCachedArguments = 16;
constexpr size_t kMaxCachedResolutions = 1 << 16;

uint32_t OptionBits(const ResolveOptions& o) {
    return (o.assignment ? 1u : 0u) | (o.byRefMayBeGiven ? 2u : 0u) | (o.constructor ? 4u : 0u);
}

// How the arguments read against one row: its cost, or where they fail.
struct Reading {
    bool fits = false;
    int cost = 0;
    int badArgument = 0;  // 1-based; 0 with !fits: the count does not match
};

Reading Read(const Host& host, const MethodInfo& m, const ArgTag* tags, size_t count, bool byRefGiven) {
    Reading r;
    size_t next = 0;
    if (!byRefGiven) {
        // The script rule: a count that no call of the row could have is
        // reported as such before any argument is looked at.
        size_t required = 0, visible = 0;
        for (const ParamInfo& p : m.decl.params) {
            if (p.byRef) continue;
            ++visible;
            if (!p.defaultValue) required = visible;
        }
        if (count < required || count > visible) return r;
    }
    for (const ParamInfo& p : m.decl.params) {
        if (p.byRef && !byRefGiven) continue;
        if (next < count) {
            int fit = FitTag(host, tags[next], p.kind, p.type);
            if (fit < 0) {
                r.badArgument = int(next) + 1;
                return r;
            }
            r.cost += fit;
            ++next;
        } else if (!p.defaultValue && !p.byRef) {
            return r;
        }
    }
    r.fits = next == count;
    return r;
}

const ParamInfo* VisibleParam(const MethodInfo& m, int position) {
    for (const ParamInfo& p : m.decl.params)
        if (!p.byRef && --position == 0) return &p;
    return nullptr;
}

Resolution Choose(const Host& host, const ClassInfo* cls, std::string_view member, const ArgTag* tags, size_t count,
                  const ResolveOptions& options) {
    Resolution best;
    best.failure = ResolveFailure::NoMember;
    int bestCost = 0;
    std::vector<const MethodInfo*> named;
    for (const ClassInfo* c = cls; c != nullptr; c = options.constructor ? nullptr : c->super) {
        for (const MethodInfo& m : c->methods) {
            if (!SameText(m.decl.name, member) || (options.assignment && !m.assignable)) continue;
            named.push_back(&m);
            for (bool byRefGiven : {false, true}) {
                if (byRefGiven && (!options.byRefMayBeGiven || m.decl.visibleCount == m.decl.params.size())) continue;
                Reading r = Read(host, m, tags, count, byRefGiven);
                if (r.fits && (best.method == nullptr || r.cost < bestCost)) {
                    best.method = &m;
                    best.byRefGiven = byRefGiven;
                    best.failure = ResolveFailure::None;
                    bestCost = r.cost;
                }
            }
        }
    }
    if (named.empty()) return best;
    best.declaredName = named.front()->decl.name;
    if (options.constructor && count == 0) {
        bool plain = false;
        for (const MethodInfo* m : named) plain = plain || m->decl.visibleCount == 0;
        if (!plain) {
            best.method = nullptr;
            best.failure = ResolveFailure::WrongCount;
            return best;
        }
    }
    if (best.method != nullptr) return best;
    // The farthest argument some row got to, with what each such row wanted there.
    int farthest = 0;
    for (const MethodInfo* m : named) farthest = std::max(farthest, Read(host, *m, tags, count, false).badArgument);
    if (farthest == 0) {
        best.failure = ResolveFailure::WrongCount;
        return best;
    }
    best.failure = ResolveFailure::BadArgument;
    best.badArgument = farthest;
    std::vector<std::string_view> wanted;
    for (const MethodInfo* m : named) {
        if (Read(host, *m, tags, count, false).badArgument != farthest) continue;
        std::string_view type = VisibleParam(*m, farthest)->type;
        bool seen = false;
        for (std::string_view t : wanted) seen = seen || t == type;
        if (seen) continue;
        wanted.push_back(type);
        if (!best.expected.empty()) best.expected += " or ";
        best.expected += type;
    }
    return best;
}

size_t KeyHash(const ClassInfo* cls, std::string_view member, uint32_t options, const ArgTag* tags, size_t count) {
    size_t h = std::hash<const void*>()(cls) ^ (std::hash<std::string_view>()(member) * 31) ^ (size_t(options) << 56);
    for (size_t i = 0; i < count; ++i) h = (h ^ tags[i]) * 0x100000001b3ull;
    return h ^ count;
}

bool SameKey(const ResolveEntry& e, const ClassInfo* cls, std::string_view member, uint32_t options,
             const ArgTag* tags, size_t count) {
    if (e.cls != cls || e.options != options || e.tags.size() != count || e.member != member) return false;
    for (size_t i = 0; i < count; ++i)
        if (e.tags[i] != tags[i]) return false;
    return true;
}

}  // namespace

Resolution Host::Resolve(const ClassInfo* cls, std::string_view member, const Value* args, size_t count,
                         const ResolveOptions& options) {
    Resolution made;
    return ResolveInto(*this, cls, member, args, count, options, made);
}

const Resolution& ResolveInto(Host& host, const ClassInfo* cls, std::string_view member, const Value* args,
                              size_t count, const ResolveOptions& options, Resolution& made) {
    Host::Impl& d = host.impl();
    if (!d.Known(cls)) {
        made.failure = ResolveFailure::NoMember;
        return made;
    }
    ArgTag local[kMaxCachedArguments];
    std::vector<ArgTag> wide;
    ArgTag* tags = local;
    if (count > kMaxCachedArguments) {
        wide.resize(count);
        tags = wide.data();
    }
    for (size_t i = 0; i < count; ++i) tags[i] = TagOf(host, args[i]);
    if (count > kMaxCachedArguments) return made = Choose(host, cls, member, tags, count, options);

    const uint32_t bits = OptionBits(options);
    ResolveCache& cache = d.resolved;
    ResolveCache::Recent* recent = nullptr;
    if (count <= ResolveCache::kRecentArguments) {
        size_t slot = (reinterpret_cast<uintptr_t>(cls) >> 4) ^ (reinterpret_cast<uintptr_t>(member.data()) >> 3) ^
                      (member.size() * 131) ^ (count * 7) ^ bits;
        for (size_t i = 0; i < count; ++i) slot = (slot ^ (tags[i] >> 3)) * 31;
        recent = &cache.recent[(slot ^ (slot >> 8) ^ (slot >> 16)) % cache.recent.size()];
        bool same = recent->cls == cls && recent->options == bits && recent->count == count;
        for (size_t i = 0; same && i < count; ++i) same = recent->tags[i] == tags[i];
        if (same && recent->member == member) return recent->resolution;
    }
    auto remember = [&](const Resolution& found) {
        if (recent == nullptr) return;
        recent->cls = cls;
        recent->member.assign(member.data(), member.size());
        recent->options = bits;
        recent->count = uint32_t(count);
        std::copy(tags, tags + count, recent->tags);
        recent->resolution = found;
    };
    const size_t hash = KeyHash(cls, member, bits, tags, count);
    auto bucket = cache.buckets.find(hash);
    if (bucket != cache.buckets.end())
        for (const ResolveEntry& e : bucket->second)
            if (SameKey(e, cls, member, bits, tags, count)) {
                remember(e.resolution);
                return e.resolution;
            }
    made = Choose(host, cls, member, tags, count, options);
    // Names that are no member are not kept: any text could be asked for.
    if (made.failure == ResolveFailure::NoMember) return made;
    if (cache.size >= kMaxCachedResolutions) {
        cache.buckets.clear();
        cache.size = 0;
    }
    cache.buckets[hash].push_back(ResolveEntry{cls, std::string(member), bits, std::vector<ArgTag>(tags, tags + count), made});
    ++cache.size;
    remember(made);
    return made;
}

}  // namespace orvex::host
