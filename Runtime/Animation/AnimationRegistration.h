// Runtime/Animation/AnimationRegistration.h
// Registers the animation classes (AnimationClip, Animation, AnimationManager); the player's and the
// data builder's start-up call it before RegisterPlaceholderClasses.
#pragma once

void RegisterAnimationClasses();
// The player loop's updateAnimation entry (the player's start-up installs it): the animation
// manager's update, of the fixed-step or the per-frame list as the time manager says.
void UpdateAnimationManager();
// Fills the animation area's hook entries: immediate destruction during an event walk waits for its
// end, and renderers tell the Animation component that culls by them about visibility. The player's
// start-up calls it.
void InstallAnimationHooks();
