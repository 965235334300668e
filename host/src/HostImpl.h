// The host's inner state, shared by the units that implement Host.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Host.h"
#include "Services.h"

namespace orvex::host {

// Every object block starts with this header; the first record follows at
// kFirstRecordOffset. A string's 32-bit length sits at byte 12, its bytes at 16.
struct ObjectHeader {
    uint32_t magic;
    uint32_t kind;
    uint32_t reserved;
    int32_t length;
};
static_assert(sizeof(ObjectHeader) == 16);
static_assert(offsetof(ObjectHeader, length) == NIMB_STRING_LENGTH_OFFSET);

constexpr uint32_t kObjectMagic = 0x4f52564f;  // "ORVO"
constexpr int32_t kFirstRecordOffset = 16;
constexpr int32_t kRecordAlignment = 16;
constexpr int32_t kMaxDataSize = 1 << 24;
constexpr int32_t kMaxRowCount = 4096;
constexpr size_t kMaxStringBytes = size_t(1) << 30;

enum class ObjectKind : uint32_t { Instance = 1, String = 2, FolderItem = 3 };

// Case-insensitive ordering for member and class names.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
bool SameName(const std::string& a, const std::string& b);
// The same for names that may hold any byte.
bool SameText(std::string_view a, std::string_view b);

// What few objects have, kept apart so that the entry of every other
// object stays small.
struct ObjectExtras {
    std::string path;  // folder items
    std::map<std::string, EventHandler, NameLess> handlers;  // per instance
};

struct ObjectEntry {
    const ClassInfo* cls = nullptr;
    ObjectKind kind = ObjectKind::Instance;
    int locks = 0;
    bool constructing = false;
    bool dying = false;
    uint64_t serial = 0;  // creation order, for teardown
    std::unique_ptr<ObjectExtras> extras;

    ObjectExtras& Extras() {
        if (!extras) extras = std::make_unique<ObjectExtras>();
        return *extras;
    }
};

// One event declared by a class; its host word is its index here plus one.
struct EventSlot {
    const ClassInfo* cls = nullptr;
    size_t index = 0;
};

struct ClosureRecord;  // EventClosures.cpp

// Resolutions already made, by (class, member, options, argument tags).
struct ResolveEntry {
    const ClassInfo* cls = nullptr;
    std::string member;
    uint32_t options = 0;
    std::vector<uintptr_t> tags;
    Resolution resolution;
};
struct ResolveCache {
    std::unordered_map<size_t, std::vector<ResolveEntry>> buckets;
    size_t size = 0;
    // The last resolutions of calls with few arguments, by a cheap hash of
    // their key: a call repeated from one place finds its row here without
    // hashing the member name.
    static constexpr size_t kRecentArguments = 4;
    struct Recent {
        const ClassInfo* cls = nullptr;
        std::string member;
        uint32_t options = 0;
        uint32_t count = 0;
        uintptr_t tags[kRecentArguments] = {};
        Resolution resolution;
    };
    std::array<Recent, 256> recent;
};

// Freed instance blocks kept by size for the next instances of that size:
// value objects are made and dropped in loops, and a block taken back costs
// less than the allocator's round trip. A block is only ever reached through
// the objects table, so one kept here is no object. Under AddressSanitizer
// every block is freed, so that a stale use is still caught.
class BlockPool {
public:
    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool();
    // A zero-filled block of at least bytes, or nullptr.
    void* Allocate(size_t bytes);
    void Free(void* block, size_t bytes);

private:
    static constexpr size_t kGrain = 16, kLargest = 512, kKeptPerSize = 1024;
    std::array<std::vector<void*>, kLargest / kGrain + 1> kept_;
};

struct Host::Impl {
    HostOptions options;
    void* module = nullptr;
    int32_t pluginVersion = 0;
    std::map<std::string, int> lookups;

    std::vector<std::unique_ptr<ClassInfo>> ownedClasses;
    std::unordered_set<const ClassInfo*> knownClasses;  // to check class references
    // Whether a class reference is one of the host's; the last one found is
    // told without hashing (classes last as long as the host).
    bool Known(const ClassInfo* cls) const {
        if (cls != nullptr && cls == lastKnown) return true;
        if (cls == nullptr || knownClasses.count(cls) == 0) return false;
        lastKnown = cls;
        return true;
    }
    mutable const ClassInfo* lastKnown = nullptr;
    std::vector<const ClassInfo*> registered;           // module classes and controls
    std::map<std::string, const ClassInfo*, NameLess> byName;
    std::vector<std::string> registrationErrors;

    BlockPool blocks;  // before objects: blocks outlive their entries
    std::unordered_map<const void*, ObjectEntry> objects;
    // Recent look-ups in objects, by address: calls reach the same few
    // objects again and again. An entry's node stays where it is until the
    // object is erased, which clears its slot.
    struct FoundEntry {
        const void* key = nullptr;
        ObjectEntry* entry = nullptr;
    };
    mutable std::array<FoundEntry, 64> recent{};
    static size_t RecentSlot(const void* object) {
        auto bits = reinterpret_cast<uintptr_t>(object);
        return ((bits >> 4) ^ (bits >> 10)) & 63;
    }
    std::vector<EventSlot> eventSlots;
    std::map<const ClassInfo*, std::map<std::string, EventHandler, NameLess>> classHandlers;

    // Closures handed to the module, per (class or instance, event slot).
    std::map<std::pair<const void*, size_t>, ClosureRecord*> closures;
    std::vector<ClosureRecord*> retiredClosures;  // freed once no closure runs
    int closureDepth = 0;
    uint64_t nextSerial = 1;
    Host::LockObserver lockObserver;
    // Objects whose last lock went, destroyed in that order by the outermost Destroy.
    std::deque<ObjectRef> doomed;
    bool destroying = false;
    ResolveCache resolved;

    // One pending exception per call in progress; [0] collects those raised
    // outside any call.
    // The class is kept apart (classes last as long as the host), so that a
    // module that gives up the host's lock on the exception still has it
    // reported.
    struct PendingException {
        ObjectRef ref = nullptr;
        uint64_t serial = 0;
        const ClassInfo* cls = nullptr;
    };
    std::vector<PendingException> pending{PendingException{}};
    void ReleasePending(PendingException& p, Host& host);

    const ClassInfo* stringClass = nullptr;
    const ClassInfo* folderItemClass = nullptr;
    const ClassInfo* exceptionClass = nullptr;

    // The entry of a block the host made, or nullptr; a recent one is found
    // without hashing.
    ObjectEntry* Find(const void* object) {
        const FoundEntry& found = recent[RecentSlot(object)];
        return found.key == object && object != nullptr ? found.entry : FindInTable(object);
    }
    const ObjectEntry* Find(const void* object) const { return const_cast<Host::Impl*>(this)->Find(object); }
    ObjectEntry* FindInTable(const void* object);
    ClassInfo* NewClass();
    // Takes over a class made apart (kept out until its rows were accepted).
    ClassInfo* Adopt(std::unique_ptr<ClassInfo> cls);
    const ClassInfo* AddHostClass(const std::string& name, int32_t dataSize, const ClassInfo* super);
    void FreeClosure(ClosureRecord* record);
    void RetireClosuresOf(const void* owner);
    void FlushRetiredClosures();
    void DestroyAll(Host& host);
    // A block with its header set; the rest zero-filled unless the caller
    // writes every byte itself (zeroed false).
    ObjectRef Allocate(const ClassInfo* cls, ObjectKind kind, size_t bytes, bool zeroed = true);
    // Marks the object dying and destroys it, at once or, inside another
    // destruction, once that is done.
    void Destroy(ObjectRef object);
    // Runs the destructors and frees the block.
    void Finalize(ObjectRef object);
};

// Call frames for pending exceptions: every member access runs inside one.
// Nearly every frame ends with nothing raised: that case is inline and
// builds no string.
class CallFrame {
public:
    explicit CallFrame(Host& host) : pending_(host.impl().pending), host_(host) { pending_.emplace_back(); }
    ~CallFrame() {
        if (!finished_) Finish();
    }
    // The class name of the exception raised during the frame ("" if none);
    // releases the host's lock on it.
    std::string Finish() {
        if (finished_) return {};
        finished_ = true;
        const Host::Impl::PendingException& p = pending_.back();
        if (p.cls == nullptr) {
            pending_.pop_back();
            return {};
        }
        return FinishRaised();
    }
    // The same, with the class name going to raised, and only when one was
    // raised: answers whether one was.
    bool Finish(std::string* raised) {
        if (finished_) return false;
        finished_ = true;
        const Host::Impl::PendingException& p = pending_.back();
        if (p.cls == nullptr) {
            pending_.pop_back();
            return false;
        }
        *raised = FinishRaised();
        return true;
    }

private:
    std::string FinishRaised();
    std::vector<Host::Impl::PendingException>& pending_;
    Host& host_;
    bool finished_ = false;
};

// Host::Resolve without the copy: the resolution kept in the cache, or
// made (made then holds it). Valid until the next resolution.
const Resolution& ResolveInto(Host& host, const ClassInfo* cls, std::string_view member, const Value* args,
                              size_t count, const ResolveOptions& options, Resolution& made);

// The host core's own services by name (CoreServices.cpp).
const std::map<std::string, void*>& CoreServiceTable();
// Init hooks registered by other host units (Services.cpp).
const std::vector<HostInitFn>& HostInitHooks();

// Registration entry points used by the services (Registry.cpp).
void RegisterClassDefinition(Host& host, NIMBClassDefinition* definition);
void RegisterControlDefinition(Host& host, NIMBControlDefinition* definition);

// The members of a class and its superclasses, most derived first.
const PropertyInfo* FindProperty(const ClassInfo* cls, std::string_view name, const ClassInfo** owner);
// The class whose record holds a row (the owner found along the chain).
const ClassInfo* RecordClass(const ClassInfo* cls);

}  // namespace orvex::host
