#pragma once

// Intrusive doubly linked lists.
//
// The node lives inside the listed object, so listing an object allocates
// nothing and an object can unlink itself in constant time. A list never owns
// its objects: destroying a list only unlinks its nodes.
//
//   struct Listener {
//       TavLinkedListNode<Listener> node{this};
//   };
//   TavLinkedList<Listener> listeners;
//   listeners.Append(&listener.node);
//   for (auto* n = listeners.GetHead(); n; n = n->next) n->item->...
//
// Not thread-safe: a list is used by one thread at a time or under its owner's
// lock.

#include <cstdint>

template <typename T>
class TavLinkedList;

template <typename T>
struct TavLinkedListNode {
    // Fields in this order: the object holding the node, the neighbours, and
    // the list the node is in (null while in no list).
    T* item = nullptr;
    TavLinkedListNode* next = nullptr;
    TavLinkedListNode* previous = nullptr;
    TavLinkedList<T>* list = nullptr;

    TavLinkedListNode() = default;
    explicit TavLinkedListNode(T* owner) : item(owner) {}

    // A node that is destroyed while listed leaves its list first, so a list
    // never points at a dead object.
    ~TavLinkedListNode()
    {
        if (list)
            list->Remove(this);
    }

    TavLinkedListNode(const TavLinkedListNode&) = delete;
    TavLinkedListNode& operator=(const TavLinkedListNode&) = delete;

    bool IsLinked() const { return list != nullptr; }
};

template <typename T>
class TavLinkedList {
public:
    using Node = TavLinkedListNode<T>;

    TavLinkedList() = default;
    // owner: the object that holds the list (null for global lists).
    explicit TavLinkedList(void* owner) : m_owner(owner) {}

    // Unlinks every node; the listed objects are not touched otherwise.
    ~TavLinkedList()
    {
        Clear();
        m_inUse = 0;
    }

    TavLinkedList(const TavLinkedList&) = delete;
    TavLinkedList& operator=(const TavLinkedList&) = delete;

    // Puts an unlinked node after the tail.
    void Append(Node* node) { InsertAfter(m_tail, node); }

    // Puts an unlinked node before the head.
    void Prepend(Node* node) { InsertBefore(m_head, node); }

    // Puts an unlinked node after `where` (a node of this list); a null `where`
    // makes the node the head.
    void InsertAfter(Node* where, Node* node)
    {
        node->previous = where;
        node->next = where ? where->next : m_head;
        if (node->next)
            node->next->previous = node;
        else
            m_tail = node;
        if (where)
            where->next = node;
        else
            m_head = node;
        node->list = this;
        ++m_count;
    }

    // Puts an unlinked node before `where` (a node of this list); a null
    // `where` makes the node the tail.
    void InsertBefore(Node* where, Node* node)
    {
        if (!where) {
            InsertAfter(m_tail, node);
            return;
        }
        InsertAfter(where->previous, node);
    }

    // Unlinks a node of this list and clears its links and owning list.
    void Remove(Node* node)
    {
        if (node->previous)
            node->previous->next = node->next;
        else
            m_head = node->next;
        if (node->next)
            node->next->previous = node->previous;
        else
            m_tail = node->previous;
        node->next = nullptr;
        node->previous = nullptr;
        node->list = nullptr;
        --m_count;
    }

    // Unlinks every node, head first.
    void Clear()
    {
        while (m_head)
            Remove(m_head);
    }

    Node* GetHead() const { return m_head; }
    Node* GetTail() const { return m_tail; }
    uint32_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    void* GetOwner() const { return m_owner; }
    void SetOwner(void* owner) { m_owner = owner; }
    // 1 from construction until destruction.
    uint8_t IsInUse() const { return m_inUse; }

private:
    uint8_t m_inUse = 1;
    uint32_t m_count = 0;
    void* m_owner = nullptr;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
};
