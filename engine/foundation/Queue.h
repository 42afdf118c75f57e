// QUEUE: an owning intrusive list whose elements derive QUEUEOBJECT; new elements go to the head.
#pragma once

class QUEUEOBJECT
{
public:
    virtual ~QUEUEOBJECT() = default;

    // Appends other behind the last link of this link's chain.
    void Queue(QUEUEOBJECT* other)
    {
        QUEUEOBJECT* last = this;
        while (last->m_next)
            last = last->m_next;
        last->m_next = other;
        other->m_prev = last;
    }
    QUEUEOBJECT* GetNext() const { return m_next; }
    QUEUEOBJECT* GetPrev() const { return m_prev; }

private:
    template <class T> friend class QUEUE;

    QUEUEOBJECT* m_next = nullptr;
    QUEUEOBJECT* m_prev = nullptr;
};

template <class T> class QUEUE
{
public:
    QUEUE() = default;
    QUEUE(const QUEUE&) = delete;
    QUEUE& operator=(const QUEUE&) = delete;
    virtual ~QUEUE() { Clear(); }

    // Puts the object at the head.
    void Queue(T* object)
    {
        ++m_count;
        if (m_first)
            static_cast<QUEUEOBJECT*>(object)->Queue(m_first);
        m_first = object;
    }

    void UnQueue(T* object)
    {
        QUEUEOBJECT* link = object;
        --m_count;
        if (object == m_first)
            m_first = static_cast<T*>(link->m_next);
        if (link->m_prev)
            link->m_prev->m_next = link->m_next;
        if (link->m_next)
            link->m_next->m_prev = link->m_prev;
        link->m_next = nullptr;
        link->m_prev = nullptr;
    }

    // Unqueues and destroys every object.
    void Clear()
    {
        while (m_first)
        {
            T* object = m_first;
            UnQueue(object);
            delete object;
        }
        m_first = nullptr;
        m_count = 0;
    }

    T* GetFirst() const { return m_first; }
    static T* GetNext(const T* object) { return static_cast<T*>(object->QUEUEOBJECT::GetNext()); }
    int GetCount() const { return m_count; }

private:
    T* m_first = nullptr;
    int m_count = 0;
};
