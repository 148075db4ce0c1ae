// Runtime/BaseClasses/Filter.h
// Two component classes without fields of their own: the abstract Filter and Pipeline, whose serialized form
// is exactly Component's under the type name "Pipeline".
#pragma once
#include "Runtime/BaseClasses/GameObject.h"

class Filter : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(Filter, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Filter)
public:
    Filter(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
};

class Pipeline : public Quelt::Component
{
    REGISTER_DERIVED_CLASS(Pipeline, Quelt::Component)
    DECLARE_OBJECT_SERIALIZE(Pipeline)
public:
    Pipeline(BaseAllocator* allocator, ObjectCreationMode mode) : Quelt::Component(allocator, mode) {}
};

template <class TransferFunction> void Filter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template <class TransferFunction> void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
