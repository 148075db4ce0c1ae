using System.Collections;

namespace QueltEngine
{
// Plays animation clips on the game object and its children.
public partial class Animation : Behaviour, IEnumerable
{
    public AnimationState this[string name]
    {
        get { return GetState(name); }
    }

    public void Stop()
    {
        INTERNAL_CALL_Stop(this);
    }

    public void Stop(string name)
    {
        Internal_StopByName(name);
    }

    public void Rewind()
    {
        INTERNAL_CALL_Rewind(this);
    }

    public void Rewind(string name)
    {
        Internal_RewindByName(name);
    }

    public void Sample()
    {
        INTERNAL_CALL_Sample(this);
    }

    public bool Play()
    {
        return Play(PlayMode.StopLayer);
    }

    public bool Play(PlayMode mode)
    {
        return PlayDefaultAnimation(mode);
    }

    public bool Play(string animation)
    {
        return Play(animation, PlayMode.StopLayer);
    }

    public bool Play(AnimationPlayMode mode)
    {
        return PlayDefaultAnimation((PlayMode)mode);
    }

    public bool Play(string animation, AnimationPlayMode mode)
    {
        return Play(animation, (PlayMode)mode);
    }

    public void CrossFade(string animation)
    {
        CrossFade(animation, 0.3f, PlayMode.StopLayer);
    }

    public void CrossFade(string animation, float fadeLength)
    {
        CrossFade(animation, fadeLength, PlayMode.StopLayer);
    }

    public void Blend(string animation)
    {
        Blend(animation, 1.0f, 0.3f);
    }

    public void Blend(string animation, float targetWeight)
    {
        Blend(animation, targetWeight, 0.3f);
    }

    public AnimationState CrossFadeQueued(string animation)
    {
        return CrossFadeQueued(animation, 0.3f, QueueMode.AfterOthers, PlayMode.StopLayer);
    }

    public AnimationState CrossFadeQueued(string animation, float fadeLength)
    {
        return CrossFadeQueued(animation, fadeLength, QueueMode.AfterOthers, PlayMode.StopLayer);
    }

    public AnimationState CrossFadeQueued(string animation, float fadeLength, QueueMode queue)
    {
        return CrossFadeQueued(animation, fadeLength, queue, PlayMode.StopLayer);
    }

    public AnimationState PlayQueued(string animation)
    {
        return PlayQueued(animation, QueueMode.AfterOthers, PlayMode.StopLayer);
    }

    public AnimationState PlayQueued(string animation, QueueMode queue)
    {
        return PlayQueued(animation, queue, PlayMode.StopLayer);
    }

    public void AddClip(AnimationClip clip, string newName)
    {
        AddClip(clip, newName, -2147483648, 2147483647);
    }

    public void AddClip(AnimationClip clip, string newName, int firstFrame, int lastFrame)
    {
        AddClip(clip, newName, firstFrame, lastFrame, false);
    }

    public void RemoveClip(string clipName)
    {
        RemoveClip2(clipName);
    }

    public void SyncLayer(int layer)
    {
        INTERNAL_CALL_SyncLayer(this, layer);
    }

    // The clip of the state of that name; null when there is none.
    public AnimationClip GetClip(string name)
    {
        AnimationState state = GetState(name);
        return state != null ? state.clip : null;
    }

    public IEnumerator GetEnumerator()
    {
        return new Animation.Enumerator(this);
    }

    // Walks the states in the component's current order; the count is read anew at each step.
    private sealed class Enumerator : IEnumerator
    {
        Animation m_Outer;
        int m_CurrentIndex = -1;

        internal Enumerator(Animation outer)
        {
            m_Outer = outer;
        }

        public object Current
        {
            get { return m_Outer.GetStateAtIndex(m_CurrentIndex); }
        }

        public bool MoveNext()
        {
            int childCount = m_Outer.GetStateCount();
            m_CurrentIndex++;
            return m_CurrentIndex < childCount;
        }

        public void Reset()
        {
            m_CurrentIndex = -1;
        }
    }
}
}
