// Runtime/Animation/AnimationWalk.h
// The bracket around every walk that may fire animation events (the manager's list walks, a component's
// update). While any walk runs, immediate destruction of an Animation component, of a game object whose
// hierarchy holds one, or of an AnimationClip is queued instead (the walk still holds them) and performed,
// in the order asked, when the outermost walk ends. Main thread only.
#pragma once

class Object;

class AnimationWalkScope
{
public:
    AnimationWalkScope();
    ~AnimationWalkScope();
    AnimationWalkScope(const AnimationWalkScope&) = delete;
    AnimationWalkScope& operator=(const AnimationWalkScope&) = delete;
};

bool IsInAnimationWalk();

// The core's destroy hook: true when the destruction was queued for the walk's end.
bool DeferDestroyDuringAnimationWalk(Object& object, bool force);
