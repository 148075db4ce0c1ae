using QueltEngine;

// What an ActivateTrigger does to its target.
public enum TriggerAction
{
    Broadcast = 0,
    Replace = 1,
    Activate = 2,
    Enable = 3,
    Animate = 4,
    Deactivate = 5,
}

// Performs one configured action on a target when something enters its trigger collider. Chained
// triggers run one another through the DoActivateTrigger message.
public class ActivateTrigger : MonoBehaviour
{
    public int triggerAction = (int)TriggerAction.Activate;
    public Object actionTarget;
    public GameObject replacementSource;
    public int triggersLeft = 1;
    public bool repeatAction = false;

    // Set while this trigger's own action runs: a broadcast down its own object, or round a chain of
    // repeating triggers, reaches it again and would recurse until the stack runs out.
    bool m_Acting;

    public virtual void DoActivateTrigger()
    {
        if (m_Acting)
            return;
        triggersLeft -= 1;
        if (triggersLeft != 0 && !repeatAction)
            return;
        m_Acting = true;
        try
        {
            RunAction();
        }
        finally
        {
            m_Acting = false;
        }
    }

    void RunAction()
    {
        Object target = actionTarget != null ? actionTarget : gameObject;
        Behaviour behaviour = target as Behaviour;
        GameObject targetObject = target as GameObject;
        if (behaviour != null)
            targetObject = behaviour.gameObject;

        switch (triggerAction)
        {
        case (int)TriggerAction.Broadcast:
            targetObject.BroadcastMessage(StockNames.ActivateTriggerMessage);
            break;
        case (int)TriggerAction.Replace:
            if (replacementSource != null)
            {
                Object.Instantiate(replacementSource, targetObject.transform.position, targetObject.transform.rotation);
                Object.DestroyObject(targetObject);
            }
            break;
        case (int)TriggerAction.Activate:
            targetObject.active = true;
            break;
        case (int)TriggerAction.Enable:
            if (behaviour != null)
                behaviour.enabled = true;
            break;
        case (int)TriggerAction.Animate:
            targetObject.animation.Play();
            break;
        case (int)TriggerAction.Deactivate:
            targetObject.active = false;
            break;
        }
    }

    public virtual void OnTriggerEnter(Collider other)
    {
        DoActivateTrigger();
    }

    public virtual void Main()
    {
    }
}
