// Runtime/Animation/AnimationRegistration.h
// Registers the animation classes (AnimationClip, Animation, AnimationManager); the player's and the
// data builder's start-up call it before RegisterPlaceholderClasses.
#pragma once

void RegisterAnimationClasses();
// The player loop's updateAnimation entry (the player's start-up installs it): the animation
// manager's update, of the fixed-step or the per-frame list as the time manager says.
void UpdateAnimationManager();
