// The object table. Slots are reused through a free list; each reuse bumps
// the slot's generation so an old handle to the slot stops matching. A slot
// whose generation would wrap is retired instead, so a handle is never
// answered by a different object.
#include "core/Object.h"

#include <new>
#include <utility>
#include <vector>

#include "core/Engine.h"

namespace q3 {
namespace {

constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kMaxSlots = (1u << kSlotBits) - 1;   // slot + 1 must fit the low bits
constexpr uint32_t kGenerationMask = (1u << (32 - kSlotBits)) - 1;

struct Slot {
    std::unique_ptr<Object> object;
    uint32_t generation = 0;
};

struct Table {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
    uint32_t live = 0;
    std::vector<std::unique_ptr<Object>> waiting;  // see Destroy
    bool destroying = false;
};

// Never destroyed: objects a process leaves alive (without Q3Exit) stay
// valid through the other static destructors instead of dying in an order
// nobody chose.
Table& TheTable() {
    static Table* table = new Table;
    return *table;
}

TQ3Object MakeHandle(uint32_t slot, uint32_t generation) {
    return (generation << kSlotBits) | (slot + 1);
}

// The slot a handle names when its generation matches a live object.
Slot* LiveSlot(TQ3Object handle) {
    if (handle == 0) return nullptr;
    uint32_t index = handle & kMaxSlots;
    if (index == 0) return nullptr;
    Table& table = TheTable();
    uint32_t slot = index - 1;
    if (slot >= table.slots.size()) return nullptr;
    Slot& entry = table.slots[slot];
    if (!entry.object || entry.generation != (handle >> kSlotBits)) return nullptr;
    return &entry;
}

// Takes the object out of its slot (the slot is free again at once) and
// answers it; destroying it afterwards may release children re-entrantly.
std::unique_ptr<Object> Unlink(uint32_t slot) {
    Table& table = TheTable();
    Slot& entry = table.slots[slot];
    std::unique_ptr<Object> object = std::move(entry.object);
    entry.generation = (entry.generation + 1) & kGenerationMask;
    if (entry.generation != 0) table.freeSlots.push_back(slot);
    --table.live;
    return object;
}

// Destroys an unlinked object. Destructors release what the object held;
// objects freed that way wait in a queue instead of being destroyed inside
// their holder's destructor, so a chain of any length needs no deeper stack.
void Destroy(std::unique_ptr<Object> object) {
    std::vector<std::unique_ptr<Object>>& waiting = TheTable().waiting;
    bool& destroying = TheTable().destroying;
    if (destroying) {
        try {
            waiting.push_back(std::move(object));
            return;
        } catch (const std::bad_alloc&) {
            object.reset();  // no room to queue: destroy it here after all
            return;
        }
    }
    destroying = true;
    object.reset();
    while (!waiting.empty()) {
        std::unique_ptr<Object> next = std::move(waiting.back());
        waiting.pop_back();
        next.reset();
    }
    destroying = false;
}

}  // namespace

TQ3Status Object::Submit(TQ3ViewObject) {
    PostError(kQ3ErrorInvalidObjectType);
    return kQ3Failure;
}

TQ3Object Register(std::unique_ptr<Object> object) {
    if (!object) {
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
    if (!EngineRunning()) {
        PostError(kQ3ErrorNotInitialized);
        return 0;
    }
    Table& table = TheTable();
    uint32_t slot;
    if (!table.freeSlots.empty()) {
        slot = table.freeSlots.back();
        table.freeSlots.pop_back();
    } else {
        if (table.slots.size() >= kMaxSlots) {
            PostError(kQ3ErrorOutOfMemory);
            return 0;
        }
        try {
            table.slots.emplace_back();
        } catch (const std::bad_alloc&) {
            PostError(kQ3ErrorOutOfMemory);
            return 0;
        }
        slot = static_cast<uint32_t>(table.slots.size() - 1);
    }
    Slot& entry = table.slots[slot];
    object->handle = MakeHandle(slot, entry.generation);
    object->references = 1;
    entry.object = std::move(object);
    ++table.live;
    return entry.object->handle;
}

Object* Peek(TQ3Object handle) {
    Slot* slot = LiveSlot(handle);
    return slot ? slot->object.get() : nullptr;
}

Object* Find(TQ3Object handle) {
    Object* object = Peek(handle);
    if (!object) PostError(kQ3ErrorInvalidObject);
    return object;
}

TQ3Object AddReference(TQ3Object handle) {
    Object* object = Find(handle);
    if (!object) return 0;
    if (object->references == UINT32_MAX) {
        PostError(kQ3ErrorOutOfMemory);
        return 0;
    }
    ++object->references;
    return handle;
}

TQ3Status Release(TQ3Object handle) {
    Slot* slot = LiveSlot(handle);
    if (!slot) {
        // While the engine stops, children may already be gone: stay quiet.
        if (!Stopping()) PostError(kQ3ErrorInvalidObject);
        return kQ3Failure;
    }
    if (--slot->object->references == 0) Destroy(Unlink((handle & kMaxSlots) - 1));
    return kQ3Success;
}

uint32_t LiveCount() { return TheTable().live; }

namespace {
uint64_t gLatestEdit = 0;
}  // namespace

void MarkEdited(Object& object) { object.editStamp = ++gLatestEdit; }

uint64_t LatestEdit() { return gLatestEdit; }

uint32_t DisposeAll() {
    Table& table = TheTable();
    uint32_t disposed = table.live;
    // Destroying one object may release others, emptying later slots as we
    // go; nothing can be created while stopping, so the slots stay put.
    for (uint32_t slot = 0; slot < table.slots.size(); ++slot) {
        if (table.slots[slot].object) Destroy(Unlink(slot));
    }
    return disposed;
}

}  // namespace q3
