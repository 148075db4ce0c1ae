// Tools/DataBuilder/BuilderStartup.h
// Starting the engine core inside the data builder, the way the player's start-up does (class
// registry, message identifiers, manager context, default tags and layers), plus the builder's own
// table of fillable classes. Every class the builder can write is listed in RegisterDataBuilderClasses;
// a class whose area is not linked yet stays a placeholder, and the builder refuses to write it.
#pragma once

// Registers the classes of the areas the builder links, then `registerMoreClasses` (may be null; tests
// add their own classes there), the placeholders, and initialises the registry and the rest of the
// core, then records the builder's fillers. Runs once per process; later calls do nothing.
void InitializeDataBuilderEngine(void (*registerMoreClasses)() = nullptr);

// Records a filler (BuilderClassRegistry.h) for every class of the linked areas; the script classes'
// fillers come from RegisterScriptBuilderClasses (ScriptBuilder.h), which the start-up calls after it.
void RegisterDataBuilderClasses();
