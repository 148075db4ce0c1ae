// Runtime/Animation/AnimationRegistration.h
// Registers the animation classes (AnimationClip, Animation, AnimationManager); the player's and the
// data builder's start-up call it before RegisterPlaceholderClasses.
#pragma once

void RegisterAnimationClasses();
// The frame loop's updateAnimation entry: the animation manager's update, of the fixed-step or the
// per-frame list as the time manager says.
void UpdateAnimationManager();
// Fills the animation area's hook entries: immediate destruction during an event walk waits for its
// end, renderers tell the Animation component that culls by them about visibility, and the frame loop
// updates the animation manager. The player's start-up calls it.
void InstallAnimationHooks();
