// The task type and today on the company's clock, which every task list and task gesture reads.
import { useApp, useSession } from '../../core/app';
import type { NodeType } from '../../core/data/records';
import { companyTimeZone, importanceValues, todayIn, type DayContext } from '../../core/taskDays';

export function useTaskType(): NodeType | undefined {
  return useApp().reference.types.find((type) => type.type === 'task');
}

/** Today and the importance values, on the company's clock. */
export function useDayContext(): DayContext {
  const { reference } = useSession();
  const type = useTaskType();
  const zone = companyTimeZone(reference.settings);
  return { today: todayIn(zone), zone, importance: importanceValues(type) };
}
