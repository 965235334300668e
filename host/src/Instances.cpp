// Instances, strings and folder items: blocks tracked in a table, so that a
// reference the host never made (or already freed) is refused instead of
// being dereferenced. Blocks start zero-filled, but for strings, whose every
// byte is written.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "HostImpl.h"

namespace orvex::host {
namespace {

// Calls fn on the chain from the root class down to cls; the usual short
// chains are kept on the stack.
template <typename Fn>
void BaseFirst(const ClassInfo* cls, Fn fn) {
    // Depth is counted first, because the list links upwards while fn must see the root first. Up
    // to 16 classes fit the stack array; a 17th moves the whole chain to the vector, which must
    // outlive the last use of chain.
    const ClassInfo* local[16];
    std::vector<const ClassInfo*> wide;
    size_t depth = 0;
    for (const ClassInfo* c = cls; c != nullptr; c = c->super) ++depth;
    const ClassInfo** chain = local;
    if (depth > std::size(local)) {
        wide.resize(depth);
        chain = wide.data();
    }
    // Filled from the back: for C deriving from B deriving from A, depth is 3, so C lands in slot
    // 2, B in 1 and A in 0, and the calls then run A, B, C.
    size_t i = depth;
    for (const ClassInfo* c = cls; c != nullptr; c = c->super) chain[--i] = c;
    for (i = 0; i < depth; ++i) fn(chain[i]);
}

using ObjectFnPtr = void (*)(NIMBObject);

// Blocks this large are, in practice, strings holding whole models. Fresh memory costs a
// page fault per 4 kB page on first write, several times the copy itself, so
// they are placed on huge pages where the system offers them.
constexpr size_t kHugePage = size_t(2) << 20;
// 4 MiB, so a block that takes this path covers at least two whole huge pages.
constexpr size_t kLargeBlock = 2 * kHugePage;

// Both paths hand out memory that std::free accepts, which Finalize relies on. Null means the
// system had no memory to give.
void* AllocateBlock(size_t bytes, bool zeroed) {
    if (bytes < kLargeBlock) return zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    void* block = nullptr;
    // The start must lie on a huge page boundary for whole huge pages to fit from the first byte.
    // A block of 5 MiB then gets the advice for its first 4 MiB and keeps small pages for the last
    // one.
    if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
    // Advice only (without huge pages the block still works); the tail short
    // of a whole huge page stays on small pages, so no memory is taken beyond
    // the block.
    madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    if (zeroed) std::memset(block, 0, bytes);
    return block;
}

// Finds what one class itself adds to construction, not what it inherits; New walks the chain. The
// cases are tried in order, so a class with a classDef answers from it even if that constructor is
// null, and the control's behaviour table is not consulted. Null means there is nothing to run at
// this level.
ObjectFnPtr Constructor(const ClassInfo* cls) {
    if (cls->isHostClass) return cls->hostConstructor;
    if (cls->isScriptClass) return nullptr;
    if (cls->classDef != nullptr) return cls->classDef->constructor;
    if (cls->controlDef != nullptr && cls->controlDef->behaviour != nullptr)
        return reinterpret_cast<ObjectFnPtr>(cls->controlDef->behaviour->slots[kNIMBBehaviourConstructor]);
    return nullptr;
}

ObjectFnPtr Destructor(const ClassInfo* cls) {
    if (cls->isHostClass) return cls->hostDestructor;
    if (cls->isScriptClass) return nullptr;
    if (cls->classDef != nullptr) return cls->classDef->destructor;
    if (cls->controlDef != nullptr && cls->controlDef->behaviour != nullptr)
        return reinterpret_cast<ObjectFnPtr>(cls->controlDef->behaviour->slots[kNIMBBehaviourDestructor]);
    return nullptr;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolBlocks = false;
#else
constexpr bool kPoolBlocks = true;
#endif

// The bytes of an instance's block, by its class.
size_t InstanceBytes(const ClassInfo* cls) { return std::max(size_t(cls->instanceSize), sizeof(ObjectHeader)); }

}  // namespace

BlockPool::~BlockPool() {
    for (auto& blocks : kept_)
        for (void* block : blocks) std::free(block);
}

void* BlockPool::Allocate(size_t bytes) {
    if (!kPoolBlocks || bytes > kLargest) return AllocateBlock(bytes, true);
    const size_t size = (bytes + kGrain - 1) / kGrain;
    std::vector<void*>& blocks = kept_[size];
    if (blocks.empty()) return std::calloc(1, size * kGrain);
    void* block = blocks.back();
    blocks.pop_back();
    std::memset(block, 0, size * kGrain);
    return block;
}

void BlockPool::Free(void* block, size_t bytes) {
    if (!kPoolBlocks || bytes > kLargest) return std::free(block);
    std::vector<void*>& blocks = kept_[(bytes + kGrain - 1) / kGrain];
    if (blocks.size() >= kKeptPerSize) return std::free(block);
    blocks.push_back(block);
}

ObjectEntry* Host::Impl::FindInTable(const void* object) {
    if (object == nullptr) return nullptr;
    auto it = objects.find(object);
    if (it == objects.end()) return nullptr;
    recent[RecentSlot(object)] = FoundEntry{object, &it->second};
    return &it->second;
}

ObjectRef Host::Impl::Allocate(const ClassInfo* cls, ObjectKind kind, size_t bytes, bool zeroed) {
    bytes = std::max(bytes, sizeof(ObjectHeader));
    void* block = kind == ObjectKind::Instance ? blocks.Allocate(bytes) : AllocateBlock(bytes, zeroed);
    if (block == nullptr) return nullptr;
    auto* header = static_cast<ObjectHeader*>(block);
    *header = ObjectHeader{};
    header->magic = kObjectMagic;
    header->kind = static_cast<uint32_t>(kind);
    ObjectEntry& entry = objects[block];
    entry.cls = cls;
    entry.kind = kind;
    entry.locks = 1;
    entry.serial = nextSerial++;
    return static_cast<ObjectRef>(block);
}

void Host::Impl::Destroy(ObjectRef object) {
    // Marking the entry first makes a repeated Destroy a no-op, so an object enters the queue
    // once.
    ObjectEntry* entry = Find(object);
    if (entry == nullptr || entry->dying) return;
    entry->dying = true;
    // An object whose last lock goes inside another's destructor waits its
    // turn: destroying it there would nest one destructor per level of a
    // chain of holders, and a deep enough chain would overflow the stack.
    doomed.push_back(object);
    if (destroying) return;
    destroying = true;
    // If A holds B and B holds C, A's destructor merely queues B. B is finalized after A's
    // Finalize has returned, and C after B's, so the stack depth stays the same for any chain
    // length.
    while (!doomed.empty()) {
        ObjectRef next = doomed.front();
        doomed.pop_front();
        Finalize(next);
    }
    destroying = false;
}

void Host::Impl::Finalize(ObjectRef object) {
    ObjectEntry* entry = Find(object);
    if (entry == nullptr) return;
    if (entry->kind == ObjectKind::Instance) {
        for (const ClassInfo* c = entry->cls; c != nullptr; c = c->super) {
            if (ObjectFnPtr dtor = Destructor(c)) dtor(object);
        }
    }
    if (lockObserver) lockObserver(object, 0);
    const ObjectKind kind = entry->kind;
    const ClassInfo* cls = entry->cls;
    RetireClosuresOf(object);
    FoundEntry& found = recent[RecentSlot(object)];
    if (found.key == object) found = FoundEntry{};
    objects.erase(object);
    static_cast<ObjectHeader*>(static_cast<void*>(object))->magic = 0;
    if (kind == ObjectKind::Instance)
        blocks.Free(object, InstanceBytes(cls));
    else
        std::free(object);
}

void Host::Impl::DestroyAll(Host& host) {
    // Exceptions still pending hold locks of their own, which are given up before the general
    // sweep.
    for (PendingException& p : pending) ReleasePending(p, host);
    // Oldest first: holders usually predate what they hold, so their
    // destructors still find their fields alive.
    for (int pass = 0; pass < 8 && !objects.empty(); ++pass) {
        // References are copied out first, because Destroy erases from the table that would
        // otherwise be iterated. Destructors can create new objects, so the sweep repeats, at most
        // 8 times. Lock counts play no part here.
        std::vector<std::pair<uint64_t, const void*>> order;
        for (auto& [ref, entry] : objects) {
            if (!entry.dying) order.emplace_back(entry.serial, ref);
        }
        std::sort(order.begin(), order.end());
        // An object already destroyed through an earlier one in this list is no longer found, and
        // Destroy returns at once.
        for (auto& [serial, ref] : order) Destroy(static_cast<ObjectRef>(const_cast<void*>(ref)));
    }
}

ObjectRef Host::New(const std::string& className) { return New(FindClass(className)); }

ObjectRef Host::New(const ClassInfo* cls) {
    if (!impl_->Known(cls)) return nullptr;
    if (cls == impl_->stringClass) return NewString("");
    if (cls == impl_->folderItemClass) return NewFolderItem("");
    ObjectRef object = impl_->Allocate(cls, ObjectKind::Instance, InstanceBytes(cls));
    if (object == nullptr) return nullptr;
    impl_->Find(object)->constructing = true;
    BaseFirst(cls, [object](const ClassInfo* k) {
        if (ObjectFnPtr ctor = Constructor(k)) ctor(object);
    });
    ObjectEntry* entry = impl_->Find(object);
    entry->constructing = false;
    // A constructor that gave up the caller's lock leaves nothing to return.
    if (entry->locks <= 0) {
        impl_->Destroy(object);
        return nullptr;
    }
    return object;
}

void Host::Lock(ObjectRef object) {
    ObjectEntry* entry = impl_->Find(object);
    if (entry == nullptr || entry->dying) return;
    entry->locks++;
    if (impl_->lockObserver) impl_->lockObserver(object, entry->locks);
}

// A surplus unlock is ignored, so the count does not drop below zero. The observer hears of the
// remaining count from here; the final zero is reported by Finalize, after the destructors.
void Host::Unlock(ObjectRef object) {
    ObjectEntry* entry = impl_->Find(object);
    if (entry == nullptr || entry->dying || entry->locks <= 0) return;
    if (--entry->locks == 0 && !entry->constructing) {
        impl_->Destroy(object);
        return;
    }
    if (impl_->lockObserver && entry->locks > 0) impl_->lockObserver(object, entry->locks);
}

void Host::SetLockObserver(LockObserver observer) { impl_->lockObserver = std::move(observer); }

int Host::LockCount(ObjectRef object) const {
    const ObjectEntry* entry = impl_->Find(object);
    return entry == nullptr ? 0 : entry->locks;
}

bool Host::IsLive(ObjectRef object) const {
    const ObjectEntry* entry = impl_->Find(object);
    return entry != nullptr && !entry->dying;
}

uint64_t Host::SerialOf(ObjectRef object) const {
    const ObjectEntry* entry = impl_->Find(object);
    return entry == nullptr || entry->dying ? 0 : entry->serial;
}

// Counts every table entry, so strings, folder items and objects still being destroyed are
// included.
size_t Host::LiveInstanceCount() const { return impl_->objects.size(); }

const ClassInfo* Host::ClassOf(ObjectRef object) const {
    const ObjectEntry* entry = impl_->Find(object);
    return entry == nullptr ? nullptr : entry->cls;
}

const ClassInfo* Host::ClassOfSerial(ObjectRef object, uint64_t serial) const {
    const ObjectEntry* entry = impl_->Find(object);
    return entry == nullptr || entry->dying || entry->serial != serial ? nullptr : entry->cls;
}

bool Host::IsA(ObjectRef object, const std::string& className) const {
    const ClassInfo* target = FindClass(className);
    if (target == nullptr) return false;
    for (const ClassInfo* cls = ClassOf(object); cls != nullptr; cls = cls->super) {
        if (cls == target) return true;
    }
    return false;
}

// The offset is applied after the class is found on the object's own chain; for an unrelated class
// it would point at memory that is not its record.
void* Host::RecordOf(ObjectRef object, const ClassInfo* cls) const {
    cls = RecordClass(cls);
    if (cls == nullptr) return nullptr;
    for (const ClassInfo* k = ClassOf(object); k != nullptr; k = k->super) {
        if (k == cls) return reinterpret_cast<char*>(object) + cls->recordOffset;
    }
    return nullptr;
}

ObjectRef Host::NewString(std::string_view bytes) {
    if (bytes.size() > kMaxStringBytes) return nullptr;
    // Every byte after the header is written here, so the block is not zero-filled first.
    ObjectRef string =
        impl_->Allocate(impl_->stringClass, ObjectKind::String, sizeof(ObjectHeader) + bytes.size() + 1, false);
    if (string == nullptr) return nullptr;
    auto* header = reinterpret_cast<ObjectHeader*>(string);
    header->length = static_cast<int32_t>(bytes.size());
    char* text = reinterpret_cast<char*>(string) + sizeof(ObjectHeader);
    // An empty view may carry a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty()) std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return string;
}

bool Host::IsString(ObjectRef object) const {
    const ObjectEntry* entry = impl_->Find(object);
    return entry != nullptr && entry->kind == ObjectKind::String;
}

// Goes by the stored length, not the terminator, so text with zero bytes inside comes back whole.
std::string Host::StringBytes(ObjectRef string) const {
    if (!IsString(string)) return {};
    const auto* header = reinterpret_cast<const ObjectHeader*>(string);
    return std::string(reinterpret_cast<const char*>(string) + sizeof(ObjectHeader), size_t(header->length));
}

// The block is a bare header; the path lives in the table entry's extras and goes away with the
// entry.
ObjectRef Host::NewFolderItem(const std::string& path) {
    ObjectRef item = impl_->Allocate(impl_->folderItemClass, ObjectKind::FolderItem, sizeof(ObjectHeader));
    if (item != nullptr) impl_->Find(item)->Extras().path = path;
    return item;
}

bool Host::IsFolderItem(ObjectRef object) const {
    const ObjectEntry* entry = impl_->Find(object);
    return entry != nullptr && entry->kind == ObjectKind::FolderItem;
}

std::string Host::FolderItemPath(ObjectRef folderItem) const {
    const ObjectEntry* entry = impl_->Find(folderItem);
    return entry != nullptr && entry->kind == ObjectKind::FolderItem && entry->extras ? entry->extras->path : std::string();
}

ObjectRef Host::NewOfSameClass(ObjectRef object) {
    if (!IsLive(object)) return nullptr;
    return New(ClassOf(object));
}

void Host::RaiseException(ObjectRef exception) {
    if (!IsLive(exception) || !IsA(exception, "RuntimeException")) return;
    Lock(exception);
    Impl::PendingException old = impl_->pending.back();
    impl_->pending.back() = {exception, SerialOf(exception), ClassOf(exception)};
    impl_->ReleasePending(old, *this);
}

// The serial must still match, since the address may have been freed and given to another object.
// The record is cleared before the unlock, which can run destructors that raise or open frames,
// and p is not touched afterwards.
void Host::Impl::ReleasePending(PendingException& p, Host& host) {
    ObjectRef exception = p.ref;
    bool alive = exception != nullptr && host.SerialOf(exception) == p.serial;
    p = PendingException{};
    if (alive) host.Unlock(exception);
}

std::string Host::TakePendingException() {
    Impl::PendingException& p = impl_->pending.back();
    std::string name = p.cls != nullptr ? p.cls->name : std::string();
    impl_->ReleasePending(p, *this);
    return name;
}

std::string CallFrame::FinishRaised() {
    std::string name = host_.TakePendingException();
    pending_.pop_back();
    return name;
}

}  // namespace orvex::host
