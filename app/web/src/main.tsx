// Entry point: installs the error capture, then mounts the interface into the root element.

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './app/AppRoot';
import { PlatformCapabilitiesProvider, usePlatform } from './app/state/platform';
import { EffectsProvider } from './app/ui/effects';
import { RenderFailureBoundary } from './app/ui/ErrorBoundary';
import { OverlayProvider } from './app/ui/overlay';
import { ToastProvider } from './app/ui/toast';
import { StartupGate } from './boot/StartupGate';
import { installWebViewErrorCapture, reportInterfaceDiagnostic } from './diagnostics/diagnostics';
import './styles.css';

function Effects({ children }: { children: React.ReactNode }) {
  const platform = usePlatform();
  return <EffectsProvider hapticsAvailable={platform.hapticsAvailable}>{children}</EffectsProvider>;
}

export function mount(): void {
  installWebViewErrorCapture();
  reportInterfaceDiagnostic({
    level: 'debug',
    target: 'frontend.bootstrap',
    event: 'webview_bootstrap_started',
    message: 'The web view bootstrap started.',
    fields: { strictMode: true },
  });
  const root = document.getElementById('root');
  if (!root) throw new Error('The varnel root element is missing.');
  createRoot(root).render(
    <StrictMode>
      <StartupGate>
        <PlatformCapabilitiesProvider>
          <ToastProvider>
            <OverlayProvider>
              <Effects>
                <RenderFailureBoundary>
                  <AppRoot />
                </RenderFailureBoundary>
              </Effects>
            </OverlayProvider>
          </ToastProvider>
        </PlatformCapabilitiesProvider>
      </StartupGate>
    </StrictMode>,
  );
}

mount();
